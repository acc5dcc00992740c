package plugins.session;

import java.util.function.BooleanSupplier;
import java.util.function.Consumer;
import java.util.logging.Logger;
import plugins.QuorvaneDiagnostics;

/**
 * One daemon thread parked in the bridge's startCallbackThread. A thread parked in
 * native code cannot be interrupted, so it is a daemon: it never keeps the JVM alive.
 * {@link QuorvaneSession} runs its loop on one; an application that calls the native
 * methods itself can use one for the loop of either plugin class.
 *
 * <p>Ending the loop is the plugin class's {@code stopCallbackThread()}; this class
 * only owns the thread. Thread-safe.
 */
public final class CallbackLoopThread {
    /** The call that parks the thread: startCallbackThread of a plugin object. */
    @FunctionalInterface
    public interface Loop {
        /**
         * Runs the callback loop until it is stopped.
         *
         * @param array the array that carries every event
         */
        void startCallbackThread(byte[] array);
    }

    private static final Logger LOG = Logger.getLogger(CallbackLoopThread.class.getName());

    private final Thread thread;
    /** The bridge's word that a loop waits for events; asked by awaitParked. */
    private final BooleanSupplier parked;
    /** Written by the loop thread before it ends; read after join or isRunning. */
    private volatile Throwable failure;

    /**
     * A daemon thread, not started yet, that will call {@code loop.startCallbackThread(array)}.
     *
     * @param name      the thread's name
     * @param loop      the parking call, for instance {@code plugin::startCallbackThread}
     * @param array     the array handed to it
     * @param whenEnded called on the loop thread once the parking call has returned (with
     *                  null) or thrown (with what it threw); may be null
     */
    public CallbackLoopThread(String name, Loop loop, byte[] array, Consumer<Throwable> whenEnded) {
        this(name, loop, array, whenEnded, QuorvaneDiagnostics::isCallbackLoopParked);
    }

    /** As above, with the signal of a parked loop given (a stand-in's, in tests). */
    CallbackLoopThread(String name, Loop loop, byte[] array, Consumer<Throwable> whenEnded, BooleanSupplier parked) {
        thread = new Thread(() -> run(loop, array, whenEnded), name);
        thread.setDaemon(true);
        this.parked = parked;
    }

    /** Starts the thread; once only. */
    public void start() {
        thread.start();
    }

    private void run(Loop loop, byte[] array, Consumer<Throwable> whenEnded) {
        try {
            loop.startCallbackThread(array);
        } catch (Throwable e) {
            failure = e;
        } finally {
            if (whenEnded != null) {
                whenEnded.accept(failure);
            }
        }
    }

    /**
     * Waits until the bridge's callback loop waits for events, or the thread has ended,
     * at most millis. The bridge itself says when its loop is parked
     * ({@code QuorvaneDiagnostics.isCallbackLoopParked()}); a wait that runs out while
     * the thread is alive logs a warning. A stop request sent before that moment ends
     * the loop before it has run.
     *
     * @param millis the longest wait, more than 0
     * @return true when the loop is parked in the bridge
     * @throws InterruptedException when the waiting thread is interrupted
     */
    public boolean awaitParked(long millis) throws InterruptedException {
        if (millis <= 0) {
            throw new IllegalArgumentException("a wait of " + millis + " ms has no bound");
        }
        long deadline = System.nanoTime() + millis * 1_000_000L;
        while (thread.isAlive()) {
            if (parked.getAsBoolean()) {
                return true;
            }
            if (System.nanoTime() - deadline > 0) {
                LOG.warning("The callback loop thread " + thread.getName() + " did not park in the bridge within "
                        + millis + " ms; events wait for it meanwhile");
                return false;
            }
            Thread.sleep(1);
        }
        return false;
    }

    /**
     * The thread's name.
     *
     * @return the name given at construction
     */
    public String name() {
        return thread.getName();
    }

    /** Where the thread is now, for a log record about a listener that does not return. */
    StackTraceElement[] stackTrace() {
        return thread.getStackTrace();
    }

    /**
     * Whether the caller runs on the loop thread.
     *
     * @return true when called on the loop thread itself, which cannot wait for its own end
     */
    public boolean isCurrentThread() {
        return Thread.currentThread() == thread;
    }

    /**
     * Whether the thread runs.
     *
     * @return true from start until the parking call has returned and the end action has run
     */
    public boolean isRunning() {
        return thread.isAlive();
    }

    /**
     * Waits for the loop to end, at most millis.
     *
     * @param millis the longest wait, more than 0
     * @return true when the loop has ended
     * @throws InterruptedException when the waiting thread is interrupted
     * @throws IllegalStateException when called on the loop thread itself
     */
    public boolean join(long millis) throws InterruptedException {
        if (isCurrentThread()) {
            throw new IllegalStateException("the callback loop thread cannot wait for its own end");
        }
        if (millis <= 0) {
            throw new IllegalArgumentException("a wait of " + millis + " ms has no bound");
        }
        thread.join(millis);
        return !thread.isAlive();
    }

    /**
     * What ended the parking call.
     *
     * @return what the parking call threw, or null when it returned (or is still running)
     */
    public Throwable failure() {
        return failure;
    }
}
