package e2e.driver;

import java.util.HexFormat;
import java.util.function.Consumer;

/**
 * The Java thread parked in startCallbackThread, and the driver's pluginCallback:
 * it reports each event (whether it came in the loop's own array, and the
 * array's bytes), then behaves as the test asked: return, sleep, or throw.
 */
final class CallbackLoop implements RecordingPlugins.Recorder {
    private static final HexFormat HEX = HexFormat.of();
    static final long JOIN_MILLIS = 20_000;

    private final Consumer<String> report;
    private volatile String behaviour = "return";
    private volatile byte[] loopArray;
    private Thread thread;

    CallbackLoop(Consumer<String> report) {
        this.report = report;
    }

    /** "return", "throw" (on every event) or "sleep:MS" (before returning). */
    void setBehaviour(String behaviour) {
        this.behaviour = behaviour;
    }

    /** Starts the loop thread with a new array of {@code length} bytes, all 0xEE. */
    void start(Starter starter, int length) {
        byte[] array = new byte[length];
        java.util.Arrays.fill(array, (byte) 0xEE);
        loopArray = array;
        thread = new Thread(() -> {
            starter.startCallbackThread(array);
            report.accept("loop returned");
        }, "callback-loop");
        thread.setDaemon(true);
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
        thread.join(JOIN_MILLIS);
        return thread.isAlive() ? "still running" : "returned";
    }

    @Override
    public int onEvent(byte[] record) {
        report.accept("delivered " + (record == loopArray ? "same-array " : "other-array ") + HEX.formatHex(record));
        String now = behaviour;
        if (now.startsWith("sleep:")) {
            try {
                Thread.sleep(Long.parseLong(now.substring(6)));
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        } else if (now.equals("throw")) {
            throw new IllegalStateException("pluginCallback fails on purpose");
        }
        return 0;
    }

    /** startCallbackThread of whichever plugin object the test chose. */
    interface Starter {
        void startCallbackThread(byte[] array);
    }
}
