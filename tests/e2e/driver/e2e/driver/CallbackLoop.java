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
    /** Every loop thread started; a start while a loop runs returns at once. */
    private final java.util.List<CallbackLoopThread> threads = new java.util.ArrayList<>();

    CallbackLoop(Consumer<String> report, Behaviour behaviour) {
        this.report = report;
        this.behaviour = behaviour;
    }

    /** Starts the loop thread with a new array of {@code length} bytes, all 0xEE, or with none for -1. */
    void start(CallbackLoopThread.Loop starter, int length) {
        byte[] array = length < 0 ? null : new byte[length];
        if (array != null) {
            java.util.Arrays.fill(array, (byte) 0xEE);
        }
        loopArray = array;
        CallbackLoopThread thread =
                new CallbackLoopThread("callback-loop", starter, array, failure -> report.accept("loop returned"));
        threads.add(thread);
        thread.start();
        // Parked, as an application's loop thread is before anything else
        // happens: a stop sent earlier would end the loop before it started.
        try {
            thread.awaitParked(JOIN_MILLIS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** Waits for every loop thread; "returned", or "still running" after the time limit. */
    String join() throws InterruptedException {
        long deadline = System.currentTimeMillis() + JOIN_MILLIS;
        for (CallbackLoopThread thread : threads) {
            if (!thread.join(Math.max(1, deadline - System.currentTimeMillis()))) {
                return "still running";
            }
        }
        return "returned";
    }

    @Override
    public int onEvent(byte[] record) {
        report.accept(record == null ? "delivered no-array"
                : "delivered " + (record == loopArray ? "same-array " : "other-array ") + HEX.formatHex(record));
        behaviour.apply();
        return 0;
    }

    /** What pluginCallback or the session's listener does after reporting an event. */
    static final class Behaviour {
        private volatile String now = "return";
        private volatile Runnable close = () -> { };
        private volatile java.util.function.BooleanSupplier closing = () -> false;
        private volatile java.util.function.Consumer<String> step = s -> { };
        private final java.util.concurrent.CountDownLatch unblocked = new java.util.concurrent.CountDownLatch(1);

        /**
         * "return", "throw" (on every event), "hang" (never returns), "block" (until
         * unblock), "until-close" (until the session's close has begun, at most
         * JOIN_MILLIS), "exit:CODE" (System.exit), "close" (the session), or "step:STEP":
         * one driver step run inside pluginCallback, on the first event only.
         */
        void set(String behaviour) {
            now = behaviour;
        }

        void closeWith(Runnable close, java.util.function.BooleanSupplier closing) {
            this.close = close;
            this.closing = closing;
        }

        void stepWith(java.util.function.Consumer<String> step) {
            this.step = step;
        }

        /** A listener that does not return: waits on a lock nobody ever notifies. */
        private static void hang() {
            Object never = new Object();
            synchronized (never) {
                while (true) {
                    try {
                        never.wait();
                    } catch (InterruptedException e) {
                        // keeps hanging, as a listener stuck in a lock would
                    }
                }
            }
        }

        void unblock() {
            unblocked.countDown();
        }

        /** Polls the session's state: close() gives no other sign that it has begun. */
        private void awaitClosing() {
            long deadline = System.currentTimeMillis() + JOIN_MILLIS;
            try {
                while (!closing.getAsBoolean() && System.currentTimeMillis() < deadline) {
                    Thread.sleep(1);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }

        void apply() {
            String current = now;
            if (current.startsWith("step:")) {
                now = "return";
                step.accept(current.substring(5));
            } else if (current.equals("until-close")) {
                awaitClosing();
            } else if (current.equals("hang")) {
                hang();
            } else if (current.equals("block")) {
                try {
                    unblocked.await();
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            } else if (current.startsWith("exit:")) {
                System.exit(Integer.parseInt(current.substring(5)));
            } else if (current.equals("throw")) {
                throw new IllegalStateException("pluginCallback fails on purpose");
            } else if (current.equals("close")) {
                close.run();
            }
        }
    }
}
