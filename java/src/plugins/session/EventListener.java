package plugins.session;

import plugins.aen.AenRecord;

/** Receives the events of a {@link QuorvaneSession}. */
@FunctionalInterface
public interface EventListener {
    /**
     * Called once per event, on the session's loop thread, one event at a time. The
     * reporting controller library waits until this returns, and so does every event
     * after it: hand long work to another thread.
     *
     * @param event a copy of the record, which the listener may keep
     * @throws Exception anything; it goes to the session's {@link ListenerErrorHandler}
     *         and delivery goes on with the next event
     */
    void onEvent(AenRecord event) throws Exception;
}
