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

    /** {@link #hostState()}: the controller libraries run in this JVM; no host process. Value: {@value}. */
    public static final int HOST_NONE = 0;
    /** {@link #hostState()}: the host process runs the controller libraries. Value: {@value}. */
    public static final int HOST_RUNNING = 1;
    /**
     * {@link #hostState()}: the host process died (a crash, an abort or a kill in a controller
     * library); calls fail until quorvaneExit and quorvaneInit start a new one. Value: {@value}.
     */
    public static final int HOST_DIED = 2;

    /**
     * Where the controller libraries run now, with process isolation
     * ({@code -Dquorvanejni.isolation=process}, or any 64-bit JVM).
     *
     * @return {@link #HOST_NONE}, {@link #HOST_RUNNING} or {@link #HOST_DIED}
     */
    public static native int hostState();

    /**
     * Waits until the host process dies, or the time is up.
     *
     * @param millis how long to wait at most (up to 60000)
     * @return how the host ended ("killed by signal 11", "exit code 0xc0000005", ...) once it has died;
     *         null when the time is up, when no host runs, and when quorvaneExit ended it
     */
    public static native String awaitHostDeath(long millis);
}
