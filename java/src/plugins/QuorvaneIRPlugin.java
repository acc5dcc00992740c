package plugins;

import java.util.function.Consumer;

/**
 * Java face of the quorvanejni bridge. Both plugin classes run the same native
 * code and share all of the bridge's state, which exists once per process.
 *
 * <p>Most applications use {@code plugins.session.QuorvaneSession}, which owns the
 * lifecycle and the callback thread; the native methods stay available for those
 * that drive the bridge themselves. The bridge is loaded when the class is first
 * used, by {@link QuorvaneBridge}; see there for where it is looked for.
 */
public class QuorvaneIRPlugin {
    static {
        // Records a failure instead of throwing it, so every construction can explain it.
        QuorvaneBridge.isAvailable();
    }

    /**
     * A plugin object; all of them share the one bridge.
     *
     * @throws UnsatisfiedLinkError when the bridge could not be loaded; the message says
     *         what was tried and why it failed ({@link QuorvaneBridge#unavailabilityCause()})
     */
    public QuorvaneIRPlugin() {
        QuorvaneBridge.checkAvailable();
    }

    /**
     * Loads and initialises the controller libraries and creates the named objects of
     * event delivery.
     *
     * @return false when no library loads, when both load and neither finds a controller,
     *         or when another instance holds the named objects;
     *         {@link QuorvaneDiagnostics#lastInitFailure()} says which
     */
    public native boolean quorvaneInit();

    /**
     * Sends the exit command to the loaded libraries and unloads them.
     *
     * @return true when at least one library answered the exit command with status 0
     */
    public native boolean quorvaneExit();

    /**
     * Runs one command packet; status and reply come back in the same array.
     *
     * @param packet the packet (see {@code plugins.packet.CommandPacket})
     * @return false only for a packet that breaks a limit; it then reaches no library
     */
    public native boolean processNativeCommand(byte[] packet);

    /**
     * The bridge's version and the versions of the loaded libraries.
     *
     * @return the version report; empty when no library is loaded
     */
    public static native String getVersion();

    /**
     * Parks the calling thread in the event loop until stopCallbackThread, calling
     * pluginCallback once per event. A thread parked here cannot be interrupted.
     *
     * @param record the array that carries every event, 268 bytes
     */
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
     *
     * @param listener the listener, or null
     */
    public void setEventListener(Consumer<byte[]> listener) {
        eventListener = listener;
    }

    /**
     * Called by the bridge once per event, on the thread parked in startCallbackThread,
     * always with the array given to it. A listener's exception is logged, never thrown.
     *
     * @param record the event record
     * @return 0, or -1 when the listener threw
     */
    public int pluginCallback(byte[] record) {
        return EventDelivery.forward(eventListener, record);
    }
}
