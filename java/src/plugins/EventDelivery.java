package plugins;

import java.util.function.Consumer;
import java.util.logging.Level;
import java.util.logging.Logger;
import plugins.aen.AenRecord;

/**
 * Hands one event from the bridge's callback loop to the application's listener.
 * Nothing may leave pluginCallback as an exception: the loop makes further JNI
 * calls after it returns, and those are not allowed while an exception is pending.
 */
final class EventDelivery {
    private static final Logger LOG = Logger.getLogger("plugins");

    private EventDelivery() {
    }

    /**
     * Calls the listener with the record; returns 0 when it ran (or there is none),
     * -1 when it threw. The throwable goes to the log, one record per failure.
     */
    static int forward(Consumer<byte[]> listener, byte[] record) {
        if (listener == null) {
            return 0;
        }
        try {
            listener.accept(record);
            return 0;
        } catch (Throwable failure) {
            try {
                LOG.log(Level.WARNING, "pluginCallback: the event listener failed on the event with sequence number "
                        + sequenceNumber(record) + "; the event is dropped", failure);
            } catch (Throwable ignored) {
                // a failing log must not reach the callback loop either
            }
            return -1;
        }
    }

    private static String sequenceNumber(byte[] record) {
        return record != null && record.length >= AenRecord.SEQUENCE_NUMBER_OFFSET + 4
                ? Long.toString(Integer.toUnsignedLong(AenRecord.copyOf(record).sequenceNumber()))
                : "(none: the array is too short)";
    }
}
