package plugins.sim;

import plugins.aen.AenRecord;
import plugins.packet.CommandPacket;

/**
 * Control commands of the simulated controller libraries (cmdType 0xF0), sent like any
 * other command; the controller id's top byte picks the simulator. A real controller
 * library does not know them, so they ship apart from the API, with the simulator.
 */
public final class SimControl {
    public static final int CMD_TYPE = 0xF0;
    public static final int REPORT_EVENTS = 1;
    public static final int WAIT_FOR_EVENT_THREADS = 2;
    public static final int QUERY = 3;
    /** Status of WAIT_FOR_EVENT_THREADS when every event thread has finished. */
    public static final int WAIT_DONE = 0;
    /** Status of WAIT_FOR_EVENT_THREADS when the time ran out first. */
    public static final int WAIT_TIMED_OUT = 1;
    public static final int RECORD_LENGTH = AenRecord.LENGTH;
    /** Most records one REPORT_EVENTS command takes. */
    public static final int MAX_REPORT_RECORDS = 64;

    /** Reply offsets of QUERY; WAIT_FOR_EVENT_THREADS fills the two counts as well. */
    public static final int REPLY_CALLBACK_ADDRESS = 0;
    public static final int REPLY_CALLBACKS_MADE = 4;
    public static final int REPLY_CALLBACKS_RETURNED_ONE = 8;
    public static final int REPLY_THREADS_RUNNING = 12;

    private SimControl() {
    }

    /**
     * Asks the simulator to report each record as an event, each from a thread of its
     * own. Data: u32 count, then the 268-byte records one after the other.
     */
    public static CommandPacket reportEvents(int ctrlId, byte[]... records) {
        if (records.length < 1 || records.length > MAX_REPORT_RECORDS) {
            throw new IllegalArgumentException("1 to " + MAX_REPORT_RECORDS + " records, not " + records.length);
        }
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
     * ended; status WAIT_DONE or WAIT_TIMED_OUT, and the callback counts in the reply.
     * An event thread ends only once its event is delivered, so a callback loop must
     * be running meanwhile.
     */
    public static CommandPacket waitForEventThreads(int ctrlId, int timeoutMillis) {
        if (timeoutMillis < 0) {
            throw new IllegalArgumentException("negative timeout " + timeoutMillis);
        }
        return CommandPacket.create(CMD_TYPE, WAIT_FOR_EVENT_THREADS, ctrlId, 12).putDataInt(0, timeoutMillis);
    }

    /**
     * Asks the simulator for its registered callback address (0 when none) and its
     * counts of callbacks made, callbacks that returned 1, and event threads running.
     * A packet whose library is not loaded comes back unchanged, all zero.
     */
    public static CommandPacket query(int ctrlId) {
        return CommandPacket.create(CMD_TYPE, QUERY, ctrlId, 16);
    }

    /** Callbacks the simulator has made since its last initialisation (QUERY or WAIT reply). */
    public static int callbacksMade(CommandPacket reply) {
        return reply.dataInt(REPLY_CALLBACKS_MADE);
    }

    /** Of those, the callbacks that returned 1 (QUERY or WAIT reply). */
    public static int callbacksReturnedOne(CommandPacket reply) {
        return reply.dataInt(REPLY_CALLBACKS_RETURNED_ONE);
    }

    /** The registered callback address of a QUERY reply, 0 when none. */
    public static int registeredCallback(CommandPacket reply) {
        return reply.dataInt(REPLY_CALLBACK_ADDRESS);
    }

    /** Event threads still running, from a QUERY reply. */
    public static int threadsRunning(CommandPacket reply) {
        return reply.dataInt(REPLY_THREADS_RUNNING);
    }
}
