package plugins;

import java.util.function.Consumer;

/**
 * Java face of the quorvanejni bridge. Both plugin classes run the same native
 * code and share all of the bridge's state.
 */
public class QuorvaneIRPlugin {
    static {
        System.loadLibrary("quorvanejni");
    }

    /** Loads and initialises the controller libraries; false when none can be used. */
    public native boolean quorvaneInit();

    /** Sends the exit command to the loaded libraries and unloads them. */
    public native boolean quorvaneExit();

    /** Runs one command packet; status and reply come back in the same array. */
    public native boolean processNativeCommand(byte[] packet);

    /** The bridge's version and the versions of the loaded libraries. */
    public static native String getVersion();

    /** Parks the calling thread in the event loop until stopCallbackThread. */
    public native void startCallbackThread(byte[] record);

    /** Asks the event loop to end; returns at once. */
    public static native void stopCallbackThread();

    /**
     * Receiver of the events that reach pluginCallback. Owner: the application,
     * which sets it (before startCallbackThread, or at any time); rule: volatile,
     * so the callback thread sees the latest listener without a lock.
     */
    private volatile Consumer<byte[]> eventListener;

    /**
     * Sets the listener that pluginCallback forwards every event record to, or
     * null for none. The listener runs on the callback thread while the reporting
     * controller library waits, and the array is reused for the next event: copy
     * what must outlive the call (plugins.aen.AenRecord.copyOf does).
     */
    public void setEventListener(Consumer<byte[]> listener) {
        eventListener = listener;
    }

    /**
     * Called by the bridge once per event, on the thread parked in startCallbackThread,
     * always with the array given to it. Returns 0, or -1 when the listener threw.
     */
    public int pluginCallback(byte[] record) {
        return EventDelivery.forward(eventListener, record);
    }
}
