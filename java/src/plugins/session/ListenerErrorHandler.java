package plugins.session;

import java.util.logging.Level;
import java.util.logging.Logger;
import plugins.aen.AenRecord;

/** Receives what a session's {@link EventListener} throws. */
@FunctionalInterface
public interface ListenerErrorHandler {
    /**
     * Called on the session's loop thread right after the listener threw. What this
     * method throws in turn is logged and dropped.
     *
     * @param event   the event the listener was given
     * @param failure what it threw
     */
    void listenerFailed(AenRecord event, Throwable failure);

    /**
     * The default: one WARNING record per failure, with the event's sequence number and
     * the throwable, through java.util.logging (logger {@code plugins.session}), so the
     * application's own logging set-up receives it.
     *
     * @return the logging handler
     */
    static ListenerErrorHandler logging() {
        return (event, failure) -> Logger.getLogger("plugins.session").logp(Level.WARNING,
                QuorvaneSession.class.getName(), "listener",
                String.format("The event listener failed on the event with sequence number %d from controller"
                        + " 0x%08X; the event is dropped and delivery goes on",
                        Integer.toUnsignedLong(event.sequenceNumber()), event.controllerId()),
                failure);
    }
}
