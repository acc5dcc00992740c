package plugins;

/**
 * Stand-in for the plugin class with the same native methods but no
 * pluginCallback at all, for the child that shows the bridge's handling of a
 * missing callback method.
 */
public class QuorvanePlugin {
    static {
        System.loadLibrary("quorvanejni");
    }

    public native boolean quorvaneInit();

    public native boolean quorvaneExit();

    public native boolean processNativeCommand(byte[] packet);

    public static native String getVersion();

    public native void startCallbackThread(byte[] record);

    public static native void stopCallbackThread();
}
