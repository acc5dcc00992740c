package plugins;

import java.util.function.Consumer;

/**
 * Hands one event from the bridge's callback loop to the application's listener.
 * Nothing may leave pluginCallback as an exception: the loop makes further JNI
 * calls after it returns, and those are not allowed while an exception is pending.
 */
final class EventDelivery {
    private EventDelivery() {
    }

    /**
     * Calls the listener with the record; returns 0 when it ran (or there is none),
     * -1 when it threw. The throwable is reported on standard error and dropped.
     */
    static int forward(Consumer<byte[]> listener, byte[] record) {
        if (listener == null) {
            return 0;
        }
        try {
            listener.accept(record);
            return 0;
        } catch (Throwable failure) {
            System.err.println("pluginCallback: event listener failed: " + failure);
            failure.printStackTrace();
            return -1;
        }
    }
}
