package plugins.packet;

import plugins.aen.AenRecord;

/**
 * Control commands of the simulated controller libraries (cmdType 0xF0), sent like any
 * other command; the controller id's top byte picks the simulator. A real controller
 * library does not know them.
 */
public final class SimControl {
    public static final int CMD_TYPE = 0xF0;
    public static final int REPORT_EVENTS = 1;
    public static final int WAIT_FOR_EVENT_THREADS = 2;
    /** Status of WAIT_FOR_EVENT_THREADS when every event thread has finished. */
    public static final int WAIT_DONE = 0;
    /** Status of WAIT_FOR_EVENT_THREADS when the time ran out first. */
    public static final int WAIT_TIMED_OUT = 1;
    public static final int RECORD_LENGTH = AenRecord.LENGTH;

    private SimControl() {
    }

    /**
     * Asks the simulator to report each record as an event, each from a thread of its
     * own. Data: u32 count, then the 268-byte records one after the other.
     */
    public static CommandPacket reportEvents(int ctrlId, byte[]... records) {
        CommandPacket packet = CommandPacket.create(CMD_TYPE, REPORT_EVENTS, ctrlId, 4 + records.length * RECORD_LENGTH)
                .putDataInt(0, records.length);
        for (int i = 0; i < records.length; i++) {
            if (records[i].length != RECORD_LENGTH) {
                throw new IllegalArgumentException("event record " + i + " has " + records[i].length
                        + " bytes, not " + RECORD_LENGTH);
            }
            packet.putData(4 + i * RECORD_LENGTH, records[i]);
        }
        return packet;
    }

    /**
     * Waits inside the simulator, at most timeoutMillis, until its event threads have
     * ended; status WAIT_DONE or WAIT_TIMED_OUT. The event threads end only once their
     * events are delivered, so a callback loop must be running meanwhile.
     */
    public static CommandPacket waitForEventThreads(int ctrlId, int timeoutMillis) {
        if (timeoutMillis < 0) {
            throw new IllegalArgumentException("negative timeout " + timeoutMillis);
        }
        return CommandPacket.create(CMD_TYPE, WAIT_FOR_EVENT_THREADS, ctrlId, 4).putDataInt(0, timeoutMillis);
    }
}
