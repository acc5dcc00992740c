package e2e.driver;

import java.util.HexFormat;
import java.util.function.Consumer;

import plugins.session.CallbackLoopThread;

/**
 * The Java thread parked in startCallbackThread, and the driver's pluginCallback:
 * it reports each event (whether it came in the loop's own array, and the
 * array's bytes), then behaves as the test asked.
 */
final class CallbackLoop implements RecordingPlugins.Recorder {
    private static final HexFormat HEX = HexFormat.of();
    static final long JOIN_MILLIS = 20_000;

    private final Consumer<String> report;
    private final Behaviour behaviour;
    private volatile byte[] loopArray;
    private CallbackLoopThread thread;

    CallbackLoop(Consumer<String> report, Behaviour behaviour) {
        this.report = report;
        this.behaviour = behaviour;
    }

    /** Starts the loop thread with a new array of {@code length} bytes, all 0xEE. */
    void start(CallbackLoopThread.Loop starter, int length) {
        byte[] array = new byte[length];
        java.util.Arrays.fill(array, (byte) 0xEE);
        loopArray = array;
        thread = new CallbackLoopThread("callback-loop", starter, array, failure -> report.accept("loop returned"));
        thread.start();
        awaitParked();
    }

    /**
     * Returns once the loop thread is inside startCallbackThread (or has ended),
     * as an application's loop thread is before anything else happens; a stop
     * sent earlier would end the loop before it started.
     */
    private void awaitParked() {
        long deadline = System.currentTimeMillis() + JOIN_MILLIS;
        while (thread.isAlive() && System.currentTimeMillis() < deadline) {
            StackTraceElement[] stack = thread.getStackTrace();
            if (stack.length > 0 && stack[0].isNativeMethod() && stack[0].getMethodName().equals("startCallbackThread")) {
                return;
            }
            Thread.onSpinWait();
        }
    }

    /** Waits for the loop thread; "returned", or "still running" after the time limit. */
    String join() throws InterruptedException {
        return thread.join(JOIN_MILLIS) ? "returned" : "still running";
    }

    @Override
    public int onEvent(byte[] record) {
        report.accept("delivered " + (record == loopArray ? "same-array " : "other-array ") + HEX.formatHex(record));
        behaviour.apply();
        return 0;
    }

    /** What pluginCallback or the session's listener does after reporting an event. */
    static final class Behaviour {
        private volatile String now = "return";
        private volatile Runnable close = () -> { };

        /** "return", "throw" (on every event), "sleep:MS" (before returning) or "close" (the session). */
        void set(String behaviour) {
            now = behaviour;
        }

        void closeWith(Runnable close) {
            this.close = close;
        }

        void apply() {
            String current = now;
            if (current.startsWith("sleep:")) {
                try {
                    Thread.sleep(Long.parseLong(current.substring(6)));
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            } else if (current.equals("throw")) {
                throw new IllegalStateException("pluginCallback fails on purpose");
            } else if (current.equals("close")) {
                close.run();
            }
        }
    }
}
