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
import static e2e.Texts.defaultInitTrace;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * How the callback loop ends and what that leaves behind: the loop closes the
 * three named objects at every end, so a later quorvaneInit in the same
 * process succeeds (and clears the stop request); once no loop runs, an event
 * is dumped and traced but never waits.
 */
class EventLoopLifecycleTest {
    static final List<Library> BOTH = List.of(IR, IR2);
    static final byte[] EVENT = EventRecords.event(0x01000000, 5, 42, 0x1F0, 0xFFFF, 1, "Battery relearn started");

    @Test
    void afterStopAndExitANewInitDeliversAgain(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "stop", "join", "exit",
                        "init", registration(FIRST), "loop=268", report(FIRST, EVENT), waitForEventThreads(FIRST),
                        "stop", "join", "exit")
                .run().assertClean();

        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertEquals(List.of("returned", "returned"), run.outcomes("join"), run::toString);
        assertWaitDone(run.outcomes("cmd").get(3), 1, run);
        assertEquals(List.of("same-array " + Packets.hex(EVENT)), run.outcomes("delivered"), run::toString);

        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0).exit(0)
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .exit(0)
                .event(EVENT)
                .assertMatches(run);
    }

    @Test
    void stopDuringDeliveryLetsItFinishThenCloses(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=block", report(FIRST, EVENT),
                        "await=delivered", "stop", "unblock", "join", waitForEventThreads(FIRST), "init")
                .run().assertClean();

        assertEquals("returned", run.outcome("join"), run::toString);
        assertWaitDone(run.outcomes("cmd").get(2), 1, run);
        assertEquals(List.of("same-array " + Packets.hex(EVENT)), run.outcomes("delivered"), run::toString);
        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);

        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .mainTrace(defaultInitTrace(BOTH))
                .event(EVENT)
                .assertMatches(run);
    }

    @Test
    void eventAfterTheLoopEndedIsDumpedAndReturnsWithoutWaiting(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "stop", "join",
                        report(FIRST, EVENT), waitForEventThreads(FIRST))
                .run().assertClean();

        assertWaitDone(run.outcomes("cmd").get(2), 1, run);
        assertEquals(List.of(), run.outcomes("delivered"), run::toString);

        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .event(EVENT)
                .assertMatches(run);
    }

    @Test
    void stopBeforeStartEndsTheLoopAtOnce(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", "stop", "loop=268", "join", "init")
                .run().assertClean();

        assertEquals("returned", run.outcome("join"), run::toString);
        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertEquals("", run.stdout(), run::toString);
        assertEquals(defaultInitTrace(BOTH) + BridgeTexts.LOOP_AFTER_STOP + defaultInitTrace(BOTH), run.trace(),
                run::toString);
    }

    /** The refused init touched no library and closed the handle it got, so the loop's closing frees the names. */
    @Test
    void refusedSecondInitLeavesNothingOpenOnceTheLoopEnds(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", "init", "loop=268", "stop", "join", "init")
                .run().assertClean();

        assertEquals(List.of("true", "false", "true"), run.outcomes("init"), run::toString);
        assertEquals("returned", run.outcome("join"), run::toString);
        assertEquals(SECOND_INSTANCE, run.stdout(), run::toString);
        assertEquals(defaultInitTrace(BOTH) + defaultInitTrace(BOTH), run.trace(), run::toString);
    }
}
