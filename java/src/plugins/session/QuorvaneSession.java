package plugins.session;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import plugins.aen.AenRecord;
import plugins.packet.CommandPacket;

/**
 * The bridge from open to close: {@link #open} initialises the controller libraries
 * and starts the callback loop on a daemon thread named {@value #LOOP_THREAD_NAME};
 * every event reaches the {@link EventListener}; {@link #close()} stops the loop,
 * waits for it at most {@value #JOIN_MILLIS} ms and exits the libraries.
 *
 * <pre>{@code
 * try (QuorvaneSession session = QuorvaneSession.open(event -> log.info(event.toString()))) {
 *     session.send(EventRegistration.create(ctrlId));
 *     ...
 * }
 * }</pre>
 *
 * <p>The bridge's state exists once per process, so one session at a time can be open
 * in a process (a session closed from inside its listener holds the bridge until its
 * loop has ended, and open waits for that); an application that uses a session does
 * not call the plugin classes' lifecycle methods itself. The loop thread is a daemon,
 * so an open session never keeps the JVM from exiting.
 *
 * <p>Thread safety: every method may be called from any thread. {@link #send} may run on
 * several threads at once, each with its own packet, and on the listener's thread; a
 * send that overlaps close() may find the libraries gone and get status 0.
 * The listener and the error handler run on the loop thread, one event at a time; the
 * reporting controller library waits meanwhile. {@link #close()} is idempotent: the
 * first call does the work and later calls return when it is done, except on the loop
 * thread, where close() (from inside the listener) stops the loop and exits the
 * libraries without waiting for the loop, which ends once the listener returns. After
 * close() has returned, the listener is not called again.
 *
 * <p>The bound of close(): {@value #JOIN_MILLIS} ms for the listener, then the
 * libraries' own exit. A listener still running then has its event released to the
 * controller library (the listener holds a copy of the record, never library memory),
 * the libraries exit all the same, and one WARNING record names the listener's thread
 * and shows where it is. That thread is left to the application: it stays in the
 * listener until the listener returns, the loop ends after that, and until then no new
 * session can be opened in the process.
 */
public final class QuorvaneSession implements AutoCloseable {
    /** The name of the loop thread. Value: {@value}. */
    public static final String LOOP_THREAD_NAME = "quorvane-callback";
    /**
     * How long close() waits for the loop to end, in milliseconds, before it exits the
     * libraries all the same. Value: {@value}.
     */
    public static final long JOIN_MILLIS = 5000;

    private static final Logger LOG = Logger.getLogger(QuorvaneSession.class.getName());

    /**
     * The session that holds the bridge in this process, or null. Owner: this class;
     * rule: open sets it by compare-and-set, and whichever of close() and the loop's
     * end comes last clears it, so a new session never meets the objects of an old loop.
     */
    private static final AtomicReference<QuorvaneSession> HOLDER = new AtomicReference<>();

    private final SessionNatives natives;
    private final EventListener listener;
    private final ListenerErrorHandler errorHandler;
    /** Set by the first close(); never cleared. */
    private final AtomicBoolean closing = new AtomicBoolean();
    /** Opened when the first close() has finished. */
    private final CountDownLatch closed = new CountDownLatch(1);
    /** close() and the loop's end, each counted down once; at 0 the bridge is free. */
    private final AtomicInteger holds = new AtomicInteger(2);
    /** Set by open before the session is handed out, never changed. */
    private volatile CallbackLoopThread loop;

    private QuorvaneSession(SessionNatives natives, EventListener listener, ListenerErrorHandler errorHandler) {
        this.natives = natives;
        this.listener = listener;
        this.errorHandler = errorHandler;
    }

    /**
     * Opens a session whose listener failures are logged by {@link ListenerErrorHandler#logging()}.
     *
     * @param listener receives every event
     * @return the open session
     * @throws QuorvaneInitException when quorvaneInit returned false, with the bridge's reason; nothing is left
     *         loaded
     * @throws IllegalStateException when a session is open in this process already
     * @throws UnsatisfiedLinkError when the bridge cannot be loaded; the message says why
     */
    public static QuorvaneSession open(EventListener listener) throws QuorvaneInitException {
        return open(listener, ListenerErrorHandler.logging());
    }

    /**
     * Opens a session: loads the bridge, runs quorvaneInit and starts the loop thread.
     * Events that the libraries report before the loop thread runs wait for it.
     *
     * @param listener     receives every event
     * @param errorHandler receives what the listener throws
     * @return the open session
     * @throws QuorvaneInitException when quorvaneInit returned false, with the bridge's reason; nothing is left
     *         loaded
     * @throws IllegalStateException when a session is open in this process already
     * @throws UnsatisfiedLinkError when the bridge cannot be loaded; the message says why
     */
    public static QuorvaneSession open(EventListener listener, ListenerErrorHandler errorHandler)
            throws QuorvaneInitException {
        if (listener == null || errorHandler == null) {
            throw new NullPointerException(listener == null ? "listener" : "errorHandler");
        }
        return open(listener, errorHandler, SessionNatives.ofBridge());
    }

    /** Opens a session on the given natives (a stand-in's, in tests). */
    static QuorvaneSession open(EventListener listener, ListenerErrorHandler errorHandler, SessionNatives natives)
            throws QuorvaneInitException {
        QuorvaneSession session = new QuorvaneSession(natives, listener, errorHandler);
        if (!HOLDER.compareAndSet(null, session)) {
            QuorvaneSession holder = HOLDER.get();
            if (!(awaitLoopOfClosed(holder) && HOLDER.compareAndSet(null, session))) {
                throw new IllegalStateException(holder != null && holder.closed.getCount() == 0
                        ? "the last QuorvaneSession is closed, but its listener on thread " + holder.loop.name()
                                + " has not returned; the bridge's state exists once per process"
                        : "a QuorvaneSession is open in this process already; the bridge's state exists once per"
                                + " process");
            }
        }
        try {
            session.start();
            return session;
        } catch (RuntimeException | Error | QuorvaneInitException e) {
            HOLDER.compareAndSet(session, null);
            throw e;
        }
    }

    /**
     * A session closed from inside its listener holds the bridge until its loop has
     * ended, just after the listener returned: waits for that, at most JOIN_MILLIS.
     * True when the holder was such a session (or there is none any more).
     */
    private static boolean awaitLoopOfClosed(QuorvaneSession holder) {
        if (holder == null) {
            return true;
        }
        if (holder.closed.getCount() != 0 || holder.loop.isCurrentThread()) {
            return false;
        }
        return holder.joinLoop();
    }

    private void start() throws QuorvaneInitException {
        natives.setEventListener(this::deliver);
        if (!natives.init()) {
            QuorvaneInitException failure = QuorvaneInitException.fromBridge(natives.lastInitFailure());
            // A false quorvaneInit can leave libraries loaded; only quorvaneExit unloads them.
            natives.exit();
            throw failure;
        }
        // Set before the thread runs: an event waiting since quorvaneInit reaches the
        // listener at once, and a close() there asks which thread it is on.
        loop = new CallbackLoopThread(LOOP_THREAD_NAME, natives::runLoop, new byte[AenRecord.LENGTH],
                this::loopEnded, natives::isLoopParked);
        try {
            loop.start();
        } catch (RuntimeException | Error e) {
            natives.exit();
            throw e;
        }
        // Parked before open returns, so a close() that follows at once stops a
        // running loop rather than one that has not started.
        try {
            loop.awaitParked(JOIN_MILLIS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /**
     * Runs one command packet.
     *
     * @param packet the packet; status and reply come back in it
     * @return false when the bridge refused the packet for breaking a limit
     * @throws IllegalStateException when the session is closed
     */
    public boolean send(CommandPacket packet) {
        return send(packet.bytes());
    }

    /**
     * Runs one command packet given as its bytes.
     *
     * @param packet the packet; status and reply come back in it
     * @return false when the bridge refused the packet for breaking a limit
     * @throws IllegalStateException when the session is closed
     */
    public boolean send(byte[] packet) {
        checkOpen();
        return natives.send(packet);
    }

    /**
     * The bridge's version report.
     *
     * @return the bridge's version and those of the loaded libraries
     * @throws IllegalStateException when the session is closed
     */
    public String version() {
        checkOpen();
        return natives.version();
    }

    /**
     * Whether close() has not been called yet.
     *
     * @return true until close() is called
     */
    public boolean isOpen() {
        return !closing.get();
    }

    /**
     * Whether the loop thread runs.
     *
     * @return true while the loop thread runs; after close() false, unless the listener has
     *         not returned
     */
    public boolean isLoopRunning() {
        return loop.isRunning();
    }

    /**
     * Stops the loop, waits for it at most {@value #JOIN_MILLIS} ms (not on the loop
     * thread itself) and runs quorvaneExit; returns within that bound and the libraries'
     * own exit, whatever the listener does. A listener still running after the bound
     * keeps its thread, and its event is released to the library (see the class
     * comment). Idempotent.
     */
    @Override
    public void close() {
        if (!closing.compareAndSet(false, true)) {
            if (!loop.isCurrentThread()) {
                awaitClosed();
            }
            return;
        }
        try {
            natives.stopLoop();
            if (!loop.isCurrentThread() && !joinLoop()) {
                LogRecord stuck = new LogRecord(Level.WARNING, "The event listener on thread " + loop.name()
                        + " was still running " + JOIN_MILLIS + " ms after the stop request; its event is released"
                        + " to the controller library and the libraries exit all the same. The thread is left to"
                        + " the application: the loop ends when the listener returns, and no session can be"
                        + " opened before.");
                stuck.setLoggerName(LOG.getName());
                stuck.setSourceClassName(QuorvaneSession.class.getName());
                stuck.setSourceMethodName("close");
                stuck.setThrown(whereTheListenerIs());
                LOG.log(stuck);
            }
            // After the stop request, quorvaneExit releases an event still in delivery to
            // its library thread instead of waiting for the listener.
            natives.exit();
        } finally {
            closed.countDown();
            releaseHold();
        }
    }

    /** The listener thread's stack, as the thrown part of the log record; not an error of its own. */
    private Throwable whereTheListenerIs() {
        Throwable where = new Throwable("where " + loop.name() + " is");
        where.setStackTrace(loop.stackTrace());
        return where;
    }

    private void checkOpen() {
        if (closing.get()) {
            throw new IllegalStateException("the QuorvaneSession is closed");
        }
    }

    /** The plugin's listener: a copy for the application, and nothing thrown back to the bridge. */
    private void deliver(byte[] array) {
        if (closed.getCount() == 0) {
            return;
        }
        AenRecord event = AenRecord.copyOf(array);
        try {
            listener.onEvent(event);
        } catch (Throwable failure) {
            try {
                errorHandler.listenerFailed(event, failure);
            } catch (Throwable handlerFailure) {
                handlerFailure.addSuppressed(failure);
                LOG.log(Level.WARNING, "The listener error handler failed", handlerFailure);
            }
        }
    }

    private void loopEnded(Throwable failure) {
        if (!closing.get()) {
            LOG.log(Level.WARNING, "The callback loop ended while the session was open; events are no longer"
                    + " delivered", failure);
        }
        releaseHold();
    }

    private void releaseHold() {
        if (holds.decrementAndGet() == 0) {
            HOLDER.compareAndSet(this, null);
        }
    }

    private boolean joinLoop() {
        try {
            return loop.join(JOIN_MILLIS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return false;
        }
    }

    private void awaitClosed() {
        boolean interrupted = false;
        while (true) {
            try {
                closed.await();
                break;
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) {
            Thread.currentThread().interrupt();
        }
    }
}
