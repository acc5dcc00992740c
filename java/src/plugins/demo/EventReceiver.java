package plugins.demo;

import static plugins.demo.DemoLog.say;

import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import plugins.QuorvanePlugin;
import plugins.aen.AenRecord;

/**
 * The thread parked in the bridge's callback loop, and the events it has received.
 * The listener only copies each record into the queue, so the reporting controller
 * library is held no longer than needed; the main thread prints them.
 */
final class EventReceiver {
    /** Owner: this receiver. Rule: the callback thread adds, the main thread takes. */
    private final LinkedBlockingQueue<AenRecord> arrived = new LinkedBlockingQueue<>();
    private final Thread loop;

    private EventReceiver(QuorvanePlugin plugin) {
        plugin.setEventListener(record -> arrived.add(AenRecord.copyOf(record)));
        loop = new Thread(() -> runLoop(plugin), "quorvane-callback");
        // A loop that never returns must not keep the demo alive.
        loop.setDaemon(true);
    }

    /** Starts the callback loop on a thread of its own. */
    static EventReceiver start(QuorvanePlugin plugin) {
        EventReceiver receiver = new EventReceiver(plugin);
        receiver.loop.start();
        return receiver;
    }

    private static void runLoop(QuorvanePlugin plugin) {
        try {
            plugin.startCallbackThread(new byte[AenRecord.LENGTH]);
            say("callback loop returned");
        } catch (Throwable failure) {
            say("callback loop ended with %s", failure);
        }
    }

    boolean running() {
        return loop.isAlive();
    }

    /** The next event, or null when none arrives within timeoutMillis. */
    AenRecord next(long timeoutMillis) throws InterruptedException {
        return arrived.poll(timeoutMillis, TimeUnit.MILLISECONDS);
    }

    /** Asks the loop to end and waits for it at most joinMillis; true when it ended. */
    boolean stop(long joinMillis) throws InterruptedException {
        QuorvanePlugin.stopCallbackThread();
        loop.join(joinMillis);
        return !loop.isAlive();
    }
}
