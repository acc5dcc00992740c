package plugins;

/**
 * Java face of the quorvanejni bridge. Both plugin classes run the same native
 * code and share all of the bridge's state.
 */
public class QuorvanePlugin {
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

    /** Called by the bridge once per event, on the thread parked in startCallbackThread. */
    public int pluginCallback(byte[] record) {
        return 0;
    }
}
