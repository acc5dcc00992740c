package plugins.session;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import java.util.logging.Handler;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The session's own logic over a stand-in for the bridge's natives. */
class QuorvaneSessionTest {

    /** A bridge whose loop delivers the records it is given until it is stopped. */
    static final class StandInNatives implements SessionNatives {
        final List<String> calls = Collections.synchronizedList(new ArrayList<>());
        final CountDownLatch stopped = new CountDownLatch(1);
        final CountDownLatch delivering = new CountDownLatch(1);
        volatile boolean initSucceeds = true;
        volatile String lastFailure;
        volatile boolean parked;
        volatile byte[] pending;
        volatile Consumer<byte[]> listener;

        @Override
        public boolean init() {
            calls.add("init");
            return initSucceeds;
        }

        @Override
        public boolean exit() {
            calls.add("exit");
            return true;
        }

        @Override
        public boolean send(byte[] packet) {
            return true;
        }

        @Override
        public String version() {
            return "the stand-in's version";
        }

        @Override
        public void runLoop(byte[] array) {
            parked = true;
            try {
                while (!stopped.await(1, TimeUnit.MILLISECONDS)) {
                    byte[] event = pending;
                    if (event != null) {
                        pending = null;
                        System.arraycopy(event, 0, array, 0, event.length);
                        delivering.countDown();
                        listener.accept(array);
                    }
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            } finally {
                parked = false;
            }
        }

        @Override
        public void stopLoop() {
            calls.add("stop");
            stopped.countDown();
        }

        @Override
        public boolean isLoopParked() {
            return parked;
        }

        @Override
        public String lastInitFailure() {
            return lastFailure;
        }

        @Override
        public int hostState() {
            return plugins.QuorvaneDiagnostics.HOST_NONE;
        }

        @Override
        public String awaitHostDeath(long millis) {
            return null;
        }

        @Override
        public void setEventListener(Consumer<byte[]> listener) {
            this.listener = listener;
        }
    }

    /** Records what the session logs. */
    static final class Records extends Handler implements AutoCloseable {
        final List<LogRecord> seen = Collections.synchronizedList(new ArrayList<>());
        private final Logger logger = Logger.getLogger(QuorvaneSession.class.getName());

        Records() {
            logger.addHandler(this);
        }

        @Override
        public void publish(LogRecord record) {
            seen.add(record);
        }

        @Override
        public void flush() {
        }

        @Override
        public void close() {
            logger.removeHandler(this);
        }
    }

    @Test
    void closeReturnsWithinItsBoundWhileTheListenerHangsAndNamesItsThread() throws Exception {
        StandInNatives natives = new StandInNatives();
        CountDownLatch listenerMayReturn = new CountDownLatch(1);
        try (Records records = new Records()) {
            QuorvaneSession session = QuorvaneSession.open(event -> listenerMayReturn.await(),
                    ListenerErrorHandler.logging(), natives);
            natives.pending = new byte[268];
            assertTrue(natives.delivering.await(10, TimeUnit.SECONDS), "the stand-in never delivered the event");

            long start = System.nanoTime();
            session.close();
            long millis = TimeUnit.NANOSECONDS.toMillis(System.nanoTime() - start);

            assertTrue(millis >= QuorvaneSession.JOIN_MILLIS && millis < QuorvaneSession.JOIN_MILLIS + 2000,
                    "close() took " + millis + " ms");
            assertEquals(List.of("init", "stop", "exit"), natives.calls, "the libraries exit after the bound");
            assertTrue(session.isLoopRunning(), "the listener's thread is left to the application");
            assertEquals(1, records.seen.size(), "one record");
            LogRecord record = records.seen.get(0);
            assertTrue(record.getMessage().startsWith("The event listener on thread "
                    + QuorvaneSession.LOOP_THREAD_NAME + " was still running"), record.getMessage());
            assertTrue(record.getThrown().getStackTrace().length > 0, "the record shows where the listener is");
        } finally {
            listenerMayReturn.countDown();
        }
    }

    /** The bridge's "CODE\ntext", or none, becomes the exception's reason and detail. */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', nullValues = "null", value = {
        "LOCK_FOLDER\\nQuorvane_X: lock folder /h/.q/host: not a folder | LOCK_FOLDER | Quorvane_X: lock folder /h/.q/host: not a folder",
        "NO_LIBRARY\\nneither controller library could be loaded: a | NO_LIBRARY | neither controller library could be loaded: a",
        "LATER_CODE\\nsomething new | UNKNOWN | LATER_CODE: something new",
        "null | UNKNOWN | the bridge kept no reason",
    })
    void failedInitThrowsTheBridgesReasonAndExits(String bridgeSays, InitFailure reason, String detail) {
        StandInNatives natives = new StandInNatives();
        natives.initSucceeds = false;
        natives.lastFailure = bridgeSays == null ? null : bridgeSays.replace("\\n", "\n");

        QuorvaneInitException thrown = assertThrows(QuorvaneInitException.class,
                () -> QuorvaneSession.open(event -> { }, ListenerErrorHandler.logging(), natives));

        assertEquals(reason, thrown.reason());
        assertEquals(detail, thrown.detail());
        assertEquals("quorvaneInit returned false (" + reason + "): " + detail, thrown.getMessage());
        assertEquals(List.of("init", "exit"), natives.calls, "a false init can leave libraries loaded");
        assertFalse(natives.parked, "no loop was started");
    }
}
