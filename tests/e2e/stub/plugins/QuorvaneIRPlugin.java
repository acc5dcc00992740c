package plugins;

/**
 * Stand-in for the plugin class whose pluginCallback has the wrong signature
 * (it returns long, not int), so the bridge's look-up of "([B)I" fails.
 */
public class QuorvaneIRPlugin {
    static {
        System.loadLibrary("quorvanejni");
    }

    public native boolean quorvaneInit();

    public native boolean quorvaneExit();

    public native boolean processNativeCommand(byte[] packet);

    public static native String getVersion();

    public native void startCallbackThread(byte[] record);

    public static native void stopCallbackThread();

    public long pluginCallback(byte[] record) {
        throw new AssertionError("the bridge must not call a pluginCallback of the wrong signature");
    }
}
