package bench;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;

import plugins.packet.CommandPacket;

/**
 * The bench command of the bench's timed controller library (bench/timed_library/, whose
 * header gives the same layout): it reports events from the thread that runs the command
 * (or from a thread of the library's own that the command waits for) and times each, from the call of the event callback until its return. The command goes
 * through processNativeCommand, so it times events in whichever process the library was
 * loaded into, the JVM's or quorvanejni-host.
 */
final class TimedLibrary {
    static final int CMD_TYPE = 0xB0;
    static final int CMD_REPORT = 1;
    /** The same from a thread of the library's own, as a controller's events usually come. */
    static final int CMD_REPORT_FROM_THREAD = 2;
    private static final int COUNT = 0;
    private static final int GAP_MICROS = 4;
    private static final int RECORD = 8;
    private static final int REQUEST_SIZE = RECORD + BenchSetup.RECORD_LENGTH;
    private static final int SAMPLE_ENTRY = 0;
    private static final int SAMPLE_RETURN = 8;
    private static final int SAMPLE_RESULT = 16;
    private static final int SAMPLE_SIZE = 20;
    /** Where each reported record carries the time of its call (event detail bytes the bridge never reads). */
    static final int STAMP = 32;

    private TimedLibrary() {
    }

    /**
     * A packet that reports count events of this record, each after gapMicros of quiet (0: back to back), from
     * the thread that runs the command or from a thread of the library's own.
     */
    static byte[] reportPacket(int count, int gapMicros, byte[] record, boolean fromThread) {
        byte[] packet = CommandPacket.create(CMD_TYPE, fromThread ? CMD_REPORT_FROM_THREAD : CMD_REPORT, BenchSetup.CTRL_ID,
                Math.max(REQUEST_SIZE, count * SAMPLE_SIZE)).bytes();
        ByteBuffer data = data(packet);
        data.putInt(COUNT, count).putInt(GAP_MICROS, gapMicros);
        data.position(RECORD);
        data.put(record, 0, BenchSetup.RECORD_LENGTH);
        return packet;
    }

    /** Each event's time from the callback's call to its return, in ns, from a packet that came back. */
    static double[] latencies(byte[] packet, int count) {
        ByteBuffer data = data(packet);
        double[] ns = new double[count];
        for (int i = 0; i < count; i++) {
            int sample = i * SAMPLE_SIZE;
            int result = data.getInt(sample + SAMPLE_RESULT);
            BenchSetup.require(result == 1, "a handler returned " + result + ", not 1");
            ns[i] = data.getLong(sample + SAMPLE_RETURN) - data.getLong(sample + SAMPLE_ENTRY);
        }
        return ns;
    }

    /** The time stamp the library put into a record it reported. */
    static long stamp(byte[] record) {
        return ByteBuffer.wrap(record).order(ByteOrder.LITTLE_ENDIAN).getLong(STAMP);
    }

    private static ByteBuffer data(byte[] packet) {
        return ByteBuffer.wrap(packet, CommandPacket.DATA_OFFSET, packet.length - CommandPacket.DATA_OFFSET).slice()
                .order(ByteOrder.LITTLE_ENDIAN);
    }
}
