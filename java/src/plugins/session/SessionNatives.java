package plugins.session;

import java.util.function.Consumer;
import plugins.QuorvaneDiagnostics;
import plugins.QuorvanePlugin;

/**
 * The bridge calls a session makes. {@link #ofBridge()} runs the native methods;
 * the tests give a session a stand-in.
 */
interface SessionNatives {
    /** Runs quorvaneInit; false when it failed. */
    boolean init();

    /** Runs quorvaneExit. */
    boolean exit();

    /** Runs one command packet; false when it was refused. */
    boolean send(byte[] packet);

    /** The version report. */
    String version();

    /** Parks the calling thread in the callback loop until it is stopped. */
    void runLoop(byte[] array);

    /** Asks the loop to end; returns at once. */
    void stopLoop();

    /** True while a callback loop runs and takes events. */
    boolean isLoopParked();

    /** The reason for the last failed quorvaneInit: "CODE\ntext", or null. */
    String lastInitFailure();

    /** The receiver of every event record the loop delivers. */
    void setEventListener(Consumer<byte[]> listener);

    /** The natives of the bridge, through a plugin object of its own. */
    static SessionNatives ofBridge() {
        QuorvanePlugin plugin = new QuorvanePlugin();
        return new SessionNatives() {
            @Override
            public boolean init() {
                return plugin.quorvaneInit();
            }

            @Override
            public boolean exit() {
                return plugin.quorvaneExit();
            }

            @Override
            public boolean send(byte[] packet) {
                return plugin.processNativeCommand(packet);
            }

            @Override
            public String version() {
                return QuorvanePlugin.getVersion();
            }

            @Override
            public void runLoop(byte[] array) {
                plugin.startCallbackThread(array);
            }

            @Override
            public void stopLoop() {
                QuorvanePlugin.stopCallbackThread();
            }

            @Override
            public boolean isLoopParked() {
                return QuorvaneDiagnostics.isCallbackLoopParked();
            }

            @Override
            public String lastInitFailure() {
                return QuorvaneDiagnostics.lastInitFailure();
            }

            @Override
            public void setEventListener(Consumer<byte[]> listener) {
                plugin.setEventListener(listener);
            }
        };
    }
}
