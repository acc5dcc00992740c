package e2e;

import static e2e.Packets.CMD_PARAM;
import static e2e.Packets.DATA;
import static e2e.Packets.putU32;

import java.util.Arrays;

/** Event registration and the simulator's control commands, as command packets. */
final class EventPackets {
    static final int FIRST = 0x01000000;
    static final int SECOND = 0x02000001;
    static final int SIM_CONTROL = 0xF0;
    static final int REPORT_EVENTS = 1;
    static final int WAIT_FOR_EVENT_THREADS = 2;
    static final int QUERY = 3;
    static final int REPORT_EVENTS_HERE = 4;
    static final int REPORT_NULL_HERE = 5;

    private EventPackets() {
    }

    /** Registration record at the start of the data area. */
    static String registration(int ctrlId) {
        byte[] packet = Packets.packet(244, 0, 1, ctrlId, 200);
        putU32(packet, CMD_PARAM, 40);
        return "cmd=" + Packets.hex(packet);
    }

    /** Each record is reported from a thread of its own, all started at once. */
    static String report(int ctrlId, byte[]... records) {
        return reportWith(REPORT_EVENTS, ctrlId, records);
    }

    /** The records are reported one by one on the thread that sends the command, inside it. */
    static String reportHere(int ctrlId, byte[]... records) {
        return reportWith(REPORT_EVENTS_HERE, ctrlId, records);
    }

    /** The callback is called with a null record on the thread that sends the command. */
    static String reportNullHere(int ctrlId) {
        return "cmd=" + Packets.hex(Packets.packet(DATA, SIM_CONTROL, REPORT_NULL_HERE, ctrlId, 0));
    }

    private static String reportWith(int cmd, int ctrlId, byte[]... records) {
        byte[] packet = Packets.packet(DATA + 4 + records.length * EventRecords.LENGTH, SIM_CONTROL, cmd,
                ctrlId, 4 + records.length * EventRecords.LENGTH);
        putU32(packet, DATA, records.length);
        for (int i = 0; i < records.length; i++) {
            System.arraycopy(records[i], 0, packet, DATA + 4 + i * EventRecords.LENGTH, EventRecords.LENGTH);
        }
        return "cmd=" + Packets.hex(packet);
    }

    /** Status 0 once the event threads have ended; callbacks made at data 4, returned 1 at data 8. */
    static String waitForEventThreads(int ctrlId) {
        byte[] packet = Packets.packet(DATA + 12, SIM_CONTROL, WAIT_FOR_EVENT_THREADS, ctrlId, 12);
        putU32(packet, DATA, 15_000);
        return "cmd=" + Packets.hex(packet);
    }

    /** Callback address, callbacks made, returned 1, event threads running, at data 0, 4, 8, 12. */
    static String query(int ctrlId) {
        return "cmd=" + Packets.hex(Packets.packet(DATA + 16, SIM_CONTROL, QUERY, ctrlId, 16));
    }

    /** The data-area word at {@code offset} of a "cmd" outcome's array. */
    static int dataWord(String cmdOutcome, int offset) {
        return Packets.u32(Packets.arrayOf(cmdOutcome), DATA + offset);
    }

    static int status(String cmdOutcome) {
        return Packets.u32(Packets.arrayOf(cmdOutcome), Packets.STATUS);
    }

    /** What the loop's array (filled with 0xEE by the driver) holds after one event. */
    static String arrayAfterEvent(int arrayLength, byte[] record) {
        byte[] array = new byte[arrayLength];
        Arrays.fill(array, (byte) 0xEE);
        System.arraycopy(record, 0, array, 0, Math.min(arrayLength, record.length));
        return Packets.hex(array);
    }
}
