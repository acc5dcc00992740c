package e2e;

import static e2e.EventDeliveryTest.assertWaitDone;
import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.REPORT_EVENTS;
import static e2e.EventPackets.SIM_CONTROL;
import static e2e.EventPackets.WAIT_FOR_EVENT_THREADS;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.EventPackets.waitForEventThreads;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.BridgeTexts.SECOND_INSTANCE;
import static e2e.BridgeTexts.WAIT_SEMAPHORE;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.exitLines;
import static e2e.Texts.heldByAnother;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * QuorvaneSession against the real bridge: its lifecycle in every order, what
 * its listener receives, what a failing listener leads to, and why an open fails.
 * The bridge's output must be exactly what the session's native calls leave.
 */
class SessionTest {
    static final List<Library> BOTH = List.of(IR, IR2);
    /** QuorvaneSession.JOIN_MILLIS, the bound of close() for the listener. */
    static final long CLOSE_BOUND_MILLIS = 5000;
    static final byte[] EVENT = EventRecords.event(FIRST, 3, 42, 0x71, 1, 1, "Rebuild started");
    static final byte[] LATER_EVENT = EventRecords.event(FIRST, 3, 43, 0x72, 2, 0, "Rebuild done");
    static final String REFUSED = "refused java.lang.IllegalStateException: a QuorvaneSession is open in this process"
            + " already; the bridge's state exists once per process";

    static String delivered(byte[] record) {
        return "seq=" + Packets.u32(record, 12) + " thread=quorvane-callback daemon=true " + Packets.hex(record);
    }

    @Test
    void listenerGetsEachEventOnTheDaemonLoopThreadUntilClose(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", registration(FIRST), report(FIRST, EVENT), waitForEventThreads(FIRST),
                        "session=state", "session=close", "session=state")
                .run().assertClean();

        assertEquals(List.of(delivered(EVENT)), run.outcomes("event"), run::toString);
        assertWaitDone(run.outcomes("cmd").get(2), 1, run);
        assertEquals(List.of("opened", "open=true loop=true", "closed", "open=false loop=false"),
                run.outcomes("session"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .exit(0)
                .event(EVENT)
                .assertMatches(run);
    }

    /** A second open beside an open session is refused without touching the bridge; closes after the first do nothing. */
    @Test
    void openAndCloseInEveryOrder(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", "session=open", "session=close", "session=close",
                        "session=open", registration(FIRST), report(FIRST, EVENT), waitForEventThreads(FIRST),
                        "session=close")
                .run().assertClean();

        assertEquals(List.of("opened", REFUSED, "closed", "closed", "opened", "closed"), run.outcomes("session"),
                run::toString);
        assertEquals(List.of(delivered(EVENT)), run.outcomes("event"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).exit(0)
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .exit(0)
                .event(EVENT)
                .assertMatches(run);
    }

    /** close() on another thread while the listener runs: the delivery ends first, then the loop, then exit. */
    @Test
    void closeWhileTheListenerRunsWaitsForIt(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", "callback=until-close", registration(FIRST), report(FIRST, EVENT),
                        "await=event", "session=close", "session=state")
                .run().assertClean();

        assertEquals(List.of("opened", "closed", "open=false loop=false"), run.outcomes("session"), run::toString);
        assertEquals(List.of(delivered(EVENT)), run.outcomes("event"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0)
                .exit(0)
                .event(EVENT)
                .assertMatches(run);
    }

    /** The error handler gets the event and the exception; the bridge never sees one, and delivery goes on. */
    @Test
    void listenerThatThrowsReachesTheErrorHandler(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", "callback=throw", registration(FIRST), report(FIRST, EVENT),
                        waitForEventThreads(FIRST), "callback=return", report(FIRST, LATER_EVENT),
                        waitForEventThreads(FIRST), "session=close")
                .run().assertClean();

        assertEquals(List.of("seq=42 java.lang.IllegalStateException: pluginCallback fails on purpose"),
                run.outcomes("listener-failed"), run::toString);
        assertEquals(List.of(delivered(EVENT), delivered(LATER_EVENT)), run.outcomes("event"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .exit(0)
                .event(EVENT).event(LATER_EVENT)
                .assertMatches(run);
    }

    @Test
    void defaultErrorHandlerLogsOnceWithTheSequenceNumber(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open-logging", "callback=throw", registration(FIRST), report(FIRST, EVENT),
                        waitForEventThreads(FIRST), "session=close")
                .run().assertClean();

        Matcher logged = Pattern.compile("WARNING: The event listener failed on the event with sequence number 42"
                + " from controller 0x01000000; the event is dropped and delivery goes on\n"
                + "java.lang.IllegalStateException: pluginCallback fails on purpose\n").matcher(run.stderr());
        assertTrue(logged.find(), run::toString);
        assertTrue(!logged.find() && run.stderr().split("WARNING", -1).length == 2, () -> "logged once; " + run);
    }

    /** The driver's main returns with the session open; its loop thread, parked in the bridge, is a daemon. */
    @Test
    void theJvmExitsWithAnOpenSession(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", registration(FIRST), report(FIRST, EVENT), waitForEventThreads(FIRST),
                        "session=state")
                .run().assertClean();

        assertEquals(List.of("opened", "open=true loop=true"), run.outcomes("session"), run::toString);
        assertEquals(List.of(delivered(EVENT)), run.outcomes("event"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .event(EVENT)
                .assertMatches(run);
    }

    /**
     * A failed open carries the bridge's own reason, whether or not the trace can be
     * written, and leaves nothing loaded: the session has run quorvaneExit (whose first
     * status the last column gives).
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = '|', value = {
        "no library | NO_LIBRARY): neither controller library could be loaded: libquorvaneir.so: cannot open | 1",
        "no library, read-only current folder | NO_LIBRARY): neither controller library could be loaded: | 1",
        "no controller | NO_CONTROLLER): both controller libraries were loaded and neither found a controller | 0",
    })
    void failedOpenCarriesTheBridgesReasonAndUnloads(String failure, String reason, int exitStatus,
            @TempDir Path dir) throws Exception {
        boolean noLibrary = failure.startsWith("no library");
        BridgeChild child = BridgeChild.in(dir).libraries(noLibrary ? new Library[0] : new Library[] {IR, IR2})
                .scenario(SimScenario.create().set(1, "init.controllers", 0).set(2, "init.controllers", 0).text())
                .steps("session=open", "session=open");
        if (failure.endsWith("read-only current folder")) {
            child.readOnlyCurrentFolder();
        }
        ChildResult run = child.run().assertClean();

        List<String> outcomes = run.outcomes("session");
        assertEquals(2, outcomes.size(), run::toString);
        for (String outcome : outcomes) {
            assertTrue(outcome.startsWith("refused plugins.session.QuorvaneInitException: quorvaneInit returned false ("
                    + reason), run::toString);
        }
        assertEquals(!failure.endsWith("read-only current folder"), run.traceFileExists(), run::toString);
        assertEquals(exitLines(exitStatus) + exitLines(exitStatus), run.stdout(), run::toString);
    }

    /**
     * A listener that never returns holds close() up for the bound only: then the event
     * in delivery goes back to its library, the libraries exit, one record names the
     * listener's thread, and the JVM can still exit with that thread stuck.
     */
    @Test
    void closeReturnsWithinItsBoundWhenTheListenerNeverReturns(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", "callback=hang", registration(FIRST), report(FIRST, EVENT), "await=event",
                        "session=close-timed", "session=state")
                .run().assertClean();

        List<String> session = run.outcomes("session");
        assertEquals(3, session.size(), run::toString);
        long millis = Long.parseLong(session.get(1).replaceAll("^closed in (\\d+) ms$", "$1"));
        assertTrue(millis >= CLOSE_BOUND_MILLIS && millis < CLOSE_BOUND_MILLIS + 3000,
                () -> "close() took " + millis + " ms; " + run);
        assertEquals("open=false loop=true", session.get(2), run::toString);
        assertTrue(run.stderr().contains("WARNING: The event listener on thread quorvane-callback was still running "
                + CLOSE_BOUND_MILLIS + " ms after the stop request"), run::toString);
        assertTrue(run.stdout().endsWith(exitLines(0)), () -> "the libraries exited; " + run);
    }

    @Test
    void openBesideAnotherProcessIsRefusedWithTheReason(@TempDir Path dir) throws Exception {
        Path runtime = BridgeChild.privateFolder(dir.resolve("shared-names"));
        BridgeChild.Running holder = BridgeChild.in(dir.resolve("holder")).libraries(IR, IR2)
                .namesFolder(runtime).steps("session=open", "park", "session=close").start();
        holder.awaitResult("park reached");

        ChildResult refused = BridgeChild.in(dir.resolve("refused")).libraries(IR, IR2)
                .namesFolder(runtime).steps("session=open").run().assertClean();
        holder.closeInput();
        ChildResult held = holder.finish().assertClean();

        assertEquals("refused plugins.session.QuorvaneInitException: quorvaneInit returned false (ANOTHER_INSTANCE): "
                + heldByAnother(WAIT_SEMAPHORE), refused.outcome("session"), refused::toString);
        // The session's exit after the refusal finds no library loaded.
        assertEquals(SECOND_INSTANCE + exitLines(1), refused.stdout(), refused::toString);
        assertEquals("", refused.trace(), refused::toString);
        assertEquals(List.of("opened", "closed"), held.outcomes("session"), held::toString);
    }
}
