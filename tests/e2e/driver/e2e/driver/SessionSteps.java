package e2e.driver;

import java.util.HexFormat;
import java.util.function.Consumer;

import plugins.QuorvaneBridge;
import plugins.QuorvaneDiagnostics;
import plugins.aen.AenRecord;
import plugins.session.ListenerErrorHandler;
import plugins.session.QuorvaneInitException;
import plugins.session.QuorvaneSession;

/**
 * The session steps: session=open (listener failures reported by the driver),
 * session=open-logging (the default handler, which logs), session=close,
 * session=close-timed (how long it took), session=state, session=open-host (a
 * host listener that reports "host-died CAUSE"), session=reopen, session=send (a
 * version command: its result), session=close-at-exit (a shutdown hook
 * that closes it); available, the
 * loader's verdict; and reason, the bridge's reason for the last failed init.
 */
final class SessionSteps {
    private static final HexFormat HEX = HexFormat.of();

    private final Consumer<String> report;
    private final CallbackLoop.Behaviour behaviour;
    /** The session opened last; the driver's main thread sets it, the listener only reads it. */
    private volatile QuorvaneSession session;

    SessionSteps(Consumer<String> report, CallbackLoop.Behaviour behaviour) {
        this.report = report;
        this.behaviour = behaviour;
    }

    String run(String argument) {
        switch (argument) {
            case "open":
                return open((event, failure) -> report.accept("listener-failed seq="
                        + Integer.toUnsignedLong(event.sequenceNumber()) + " " + failure));
            case "open-logging":
                return open(ListenerErrorHandler.logging());
            case "close":
                session.close();
                return "closed";
            case "close-timed": {
                long start = System.nanoTime();
                session.close();
                return "closed in " + (System.nanoTime() - start) / 1_000_000 + " ms";
            }
            case "state":
                return "open=" + session.isOpen() + " loop=" + session.isLoopRunning();
            case "open-host":
                try {
                    session = QuorvaneSession.open(this::onEvent, ListenerErrorHandler.logging(),
                            cause -> report.accept("host-died " + cause));
                } catch (IllegalStateException | QuorvaneInitException e) {
                    return "refused " + e;
                }
                return "opened";
            case "reopen":
                try {
                    session = session.reopen();
                } catch (QuorvaneInitException e) {
                    return "refused " + e;
                }
                return "reopened";
            case "send":
                return String.valueOf(session.send(plugins.packet.LibraryCommands.version(0x01000000)));
            case "close-at-exit": {
                QuorvaneSession closing = session;
                Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                    closing.close();
                    report.accept("hook closed");
                }, "close-at-exit"));
                return "ok";
            }
            default:
                throw new IllegalArgumentException("unknown session step");
        }
    }

    /** "opened", or "refused" and the exception when a session is open or quorvaneInit failed. */
    private String open(ListenerErrorHandler errorHandler) {
        QuorvaneSession opened;
        try {
            opened = QuorvaneSession.open(this::onEvent, errorHandler);
        } catch (IllegalStateException | QuorvaneInitException e) {
            return "refused " + e;
        }
        session = opened;
        behaviour.closeWith(() -> {
            opened.close();
            report.accept("closed in the listener");
        }, () -> !opened.isOpen());
        return "opened";
    }

    /** The listener: where it ran, the record, then what the test asked for. */
    private void onEvent(AenRecord event) {
        Thread thread = Thread.currentThread();
        report.accept("event seq=" + Integer.toUnsignedLong(event.sequenceNumber()) + " thread=" + thread.getName()
                + " daemon=" + thread.isDaemon() + " " + HEX.formatHex(event.bytes()));
        behaviour.apply();
    }

    /** The bridge's "CODE\ntext" for the last failed quorvaneInit, or "null". */
    static String reason() {
        return String.valueOf(QuorvaneDiagnostics.lastInitFailure());
    }

    /** "true", or "false" and the loader's explanation with its line ends as " | ". */
    static String available() {
        Throwable cause = QuorvaneBridge.unavailabilityCause();
        return QuorvaneBridge.isAvailable() ? "true" : "false " + cause.getMessage().replace("\n", " | ");
    }
}
