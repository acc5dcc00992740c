package plugins;

/**
 * What the bridge knows of its own state, asked directly rather than read from its
 * trace file, which is meant for people (and may not be writable at all).
 *
 * <p>Most applications need neither method: {@code plugins.session.QuorvaneSession}
 * turns a failed initialisation into a {@code QuorvaneInitException} that carries the
 * reason. The bridge is loaded when the class is first used, by {@link QuorvaneBridge};
 * without it both methods throw the JVM's {@code UnsatisfiedLinkError}. Thread-safe.
 */
public final class QuorvaneDiagnostics {
    static {
        QuorvaneBridge.isAvailable();
    }

    private QuorvaneDiagnostics() {
    }

    /**
     * Why the last {@code quorvaneInit} returned false.
     *
     * @return null when no {@code quorvaneInit} has failed since the last one that
     *         succeeded (or none has run); otherwise the reason's code (a name of
     *         {@code plugins.session.InitFailure}), a line feed, and one line of text
     *         for people
     */
    public static native String lastInitFailure();

    /**
     * Whether a callback loop runs in the bridge and takes events.
     *
     * @return true from the moment the loop waits for its first event until it ends
     */
    public static native boolean isCallbackLoopParked();
}
