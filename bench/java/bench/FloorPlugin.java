package bench;

/**
 * The floor of one command, called exactly as the bridge's processNativeCommand is
 * (an instance native method taking the packet and returning a boolean). Built only
 * into the bench's own library, never into the bridge.
 */
public final class FloorPlugin {
    static {
        System.loadLibrary("qvbenchfloor");
    }

    /**
     * The mandated work of one command and nothing else: the element transfer, the
     * same library call, the two console prints and four appends of texts of the
     * bridge's lengths (set by {@link Floor#prepareCommandTexts}).
     */
    public native boolean processNativeCommand(byte[] packet);
}
