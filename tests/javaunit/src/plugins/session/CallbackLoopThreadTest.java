package plugins.session;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.logging.Handler;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import org.junit.jupiter.api.Test;

/** The loop thread with stand-ins for startCallbackThread and the bridge's signal, without the bridge. */
class CallbackLoopThreadTest {

    @Test
    void parkedLoopIsANamedDaemonThatJoinWaitsForWithABound() throws Exception {
        CountDownLatch release = new CountDownLatch(1);
        CompletableFuture<Thread> ranOn = new CompletableFuture<>();
        CompletableFuture<Throwable> ended = new CompletableFuture<>();
        byte[] array = new byte[268];
        CallbackLoopThread loop = new CallbackLoopThread("loop-under-test", given -> {
            assertSame(array, given);
            ranOn.complete(Thread.currentThread());
            awaitQuietly(release);
        }, array, ended::complete);
        loop.start();

        Thread thread = ranOn.get(5, TimeUnit.SECONDS);
        assertEquals("loop-under-test", thread.getName());
        assertTrue(thread.isDaemon(), "a parked loop must not keep the JVM alive");
        assertFalse(loop.join(50), "still parked");
        assertTrue(loop.isRunning());

        release.countDown();
        assertTrue(loop.join(5000));
        assertNull(ended.get(5, TimeUnit.SECONDS), "returned normally");
        assertNull(loop.failure());
    }

    @Test
    void whatTheLoopThrowsIsKeptAndHandedToTheEndAction() throws Exception {
        UnsatisfiedLinkError thrown = new UnsatisfiedLinkError("no bridge");
        CompletableFuture<Throwable> ended = new CompletableFuture<>();
        CallbackLoopThread loop = new CallbackLoopThread("failing", array -> { throw thrown; }, new byte[0],
                ended::complete);
        loop.start();
        assertSame(thrown, ended.get(5, TimeUnit.SECONDS));
        assertTrue(loop.join(5000));
        assertSame(thrown, loop.failure());
    }

    @Test
    void theLoopThreadCannotWaitForItself() throws Exception {
        CompletableFuture<Throwable> selfJoin = new CompletableFuture<>();
        CallbackLoopThread[] loop = new CallbackLoopThread[1];
        loop[0] = new CallbackLoopThread("self", array -> {
            try {
                selfJoin.complete(loop[0].isCurrentThread() ? catching(() -> loop[0].join(1000)) : null);
            } catch (Throwable e) {
                selfJoin.complete(e);
            }
        }, new byte[0], null);
        loop[0].start();
        assertTrue(selfJoin.get(5, TimeUnit.SECONDS) instanceof IllegalStateException);
        assertFalse(loop[0].isCurrentThread());
        assertThrows(IllegalArgumentException.class, () -> loop[0].join(0), "a wait without a bound");
    }

    /** Parked is what the bridge says, not where the thread's stack is; a wait that runs out warns. */
    @Test
    void awaitParkedFollowsTheBridgesSignalAndWarnsWhenItRunsOut() throws Exception {
        AtomicBoolean parked = new AtomicBoolean();
        CountDownLatch release = new CountDownLatch(1);
        CallbackLoopThread loop = new CallbackLoopThread("signalled", array -> awaitQuietly(release), new byte[0],
                null, parked::get);
        List<LogRecord> warnings = Collections.synchronizedList(new ArrayList<>());
        Logger logger = Logger.getLogger(CallbackLoopThread.class.getName());
        Handler handler = new Handler() {
            @Override
            public void publish(LogRecord record) {
                warnings.add(record);
            }

            @Override
            public void flush() {
            }

            @Override
            public void close() {
            }
        };
        logger.addHandler(handler);
        try {
            loop.start();
            assertFalse(loop.awaitParked(50), "the bridge has not said parked");
            assertEquals(1, warnings.size(), "one warning for the wait that ran out");
            assertTrue(warnings.get(0).getMessage().contains("signalled did not park in the bridge within 50 ms"),
                    warnings.get(0).getMessage());

            parked.set(true);
            assertTrue(loop.awaitParked(5000));
            release.countDown();
            assertTrue(loop.join(5000));
            assertFalse(loop.awaitParked(5000), "an ended thread is not parked, whatever the signal");
            assertEquals(1, warnings.size(), "no warning for a thread that ended");
        } finally {
            logger.removeHandler(handler);
            release.countDown();
        }
    }

    private interface Join {
        boolean run() throws Exception;
    }

    private static Throwable catching(Join join) {
        try {
            join.run();
            return null;
        } catch (Throwable e) {
            return e;
        }
    }

    private static void awaitQuietly(CountDownLatch latch) {
        try {
            latch.await(10, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
