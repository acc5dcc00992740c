package e2e;

import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.QUERY;
import static e2e.EventPackets.REPORT_EVENTS;
import static e2e.EventPackets.SECOND;
import static e2e.EventPackets.SIM_CONTROL;
import static e2e.EventPackets.WAIT_FOR_EVENT_THREADS;
import static e2e.EventPackets.arrayAfterEvent;
import static e2e.EventPackets.dataWord;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.EventPackets.status;
import static e2e.EventPackets.waitForEventThreads;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;
import java.util.Set;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Events that a simulated library reports from threads of its own reach
 * pluginCallback on the callback loop's thread, one at a time, in the loop's
 * own array; the library thread is held until Java has handled its event.
 */
class EventDeliveryTest {
    static final List<Library> BOTH = List.of(IR, IR2);
    static final byte[] FIRST_EVENT = EventRecords.event(0x01000000, 7, 1001, 0x71, 1, 0, "Logical drive created");
    static final byte[] SECOND_EVENT = EventRecords.event(0x80000001, 8, 1002, 0x72, 2, 2, "Physical drive failed");
    static final byte[] STATUS_RECORD = EventRecords.withStatus(0x1F, 1003);

    @ParameterizedTest(name = "{0} plugin, ctrlId {1}, {2}-byte array")
    @CsvSource({
        "plain, 0x01000000, 268",
        "ir,    0x02000001, 268",
        "plain, 0x02000001, 100",
        "ir,    0x01000000, 300",
        "plain, 0x01000000, 0"})
    void eventsOneAfterTheOther(String pluginClass, String ctrlIdText, int arrayLength, @TempDir Path dir)
            throws Exception {
        int ctrlId = Integer.decode(ctrlIdText);
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("class=" + pluginClass, "init", registration(ctrlId), "loop=" + arrayLength,
                        report(ctrlId, FIRST_EVENT), waitForEventThreads(ctrlId),
                        report(ctrlId, STATUS_RECORD), waitForEventThreads(ctrlId),
                        "stop", "join", "exit")
                .run().assertClean();

        List<String> commands = run.outcomes("cmd");
        assertEquals(0, status(commands.get(0)), () -> "registration; " + run);
        assertWaitDone(commands.get(2), 1, run);
        assertWaitDone(commands.get(4), 2, run);
        // The same array each time; the second event overwrites the first.
        assertEquals(List.of("same-array " + arrayAfterEvent(arrayLength, FIRST_EVENT),
                "same-array " + arrayAfterEvent(arrayLength, STATUS_RECORD)), run.outcomes("delivered"), run::toString);
        assertEquals("returned", run.outcome("join"), run::toString);
        assertEquals(List.of("started", "returned"), run.outcomes("loop"), run::toString);

        new ThreadedOutput()
                .mainTrace(Texts.defaultInitTrace(BOTH))
                .command(0, 1, ctrlId, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, ctrlId, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, ctrlId, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, ctrlId, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, ctrlId, 0)
                .exit(0)
                .event(FIRST_EVENT).event(STATUS_RECORD)
                .assertMatches(run);
    }

    @Test
    void eventReportedBeforeTheLoopStartsIsDeliveredWhenItStarts(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(SECOND), report(SECOND, SECOND_EVENT), "simlog=ir2 callback seq=",
                        "loop=268", waitForEventThreads(SECOND), "stop", "join")
                .run().assertClean();

        assertWaitDone(run.outcomes("cmd").get(2), 1, run);
        assertEquals(List.of("same-array " + Packets.hex(SECOND_EVENT)), run.outcomes("delivered"), run::toString);
        new ThreadedOutput()
                .mainTrace(Texts.defaultInitTrace(BOTH))
                .command(0, 1, SECOND, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, SECOND, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, SECOND, 0)
                .event(SECOND_EVENT)
                .assertMatches(run);
    }

    @Test
    void twoSimultaneousEventsAreDeliveredOneAtATime(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=block",
                        report(FIRST, FIRST_EVENT, SECOND_EVENT), "await=delivered",
                        EventPackets.query(FIRST), "unblock", waitForEventThreads(FIRST), "stop", "join")
                .run().assertClean();

        List<String> commands = run.outcomes("cmd");
        // While Java handles the first event, neither library thread has had its 1 back.
        assertEquals(0, dataWord(commands.get(2), 8), () -> "callbacks returned 1 during the first delivery; " + run);
        assertEquals(2, dataWord(commands.get(2), 12), () -> "event threads running; " + run);
        assertWaitDone(commands.get(3), 2, run);
        assertEquals(Set.of("same-array " + Packets.hex(FIRST_EVENT), "same-array " + Packets.hex(SECOND_EVENT)),
                Set.copyOf(run.outcomes("delivered")), run::toString);
        assertEquals(2, run.outcomes("delivered").size(), run::toString);

        new ThreadedOutput()
                .mainTrace(Texts.defaultInitTrace(BOTH))
                .command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, QUERY, FIRST, 0)
                .command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .event(FIRST_EVENT).event(SECOND_EVENT)
                .assertMatches(run);
    }

    /** pluginCallback missing (QuorvanePlugin stand-in) or returning long (QuorvaneIRPlugin stand-in). */
    @ParameterizedTest(name = "{0} class")
    @CsvSource({"bare", "bareir"})
    void withoutPluginCallbackEventsAreReleasedUndelivered(String pluginClass, @TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).withoutPluginCallback()
                .steps("class=" + pluginClass, "init", registration(FIRST), "loop=268",
                        report(FIRST, FIRST_EVENT), waitForEventThreads(FIRST),
                        report(FIRST, SECOND_EVENT), waitForEventThreads(FIRST), "stop", "join")
                .run().assertClean();

        List<String> commands = run.outcomes("cmd");
        assertWaitDone(commands.get(2), 1, run);
        assertWaitDone(commands.get(4), 2, run);
        assertEquals(List.of(), run.outcomes("delivered"), run::toString);
        assertEquals("returned", run.outcome("join"), run::toString);

        new ThreadedOutput()
                .mainTrace(Texts.defaultInitTrace(BOTH))
                .command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .loopStreamLine(BridgeTexts.MID_IS_NULL)
                .event(FIRST_EVENT).event(SECOND_EVENT)
                .assertMatches(run);
    }

    @Test
    void exceptionFromPluginCallbackIsClearedAndTheLoopGoesOn(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=throw",
                        report(FIRST, FIRST_EVENT), waitForEventThreads(FIRST), "callback=return",
                        report(FIRST, SECOND_EVENT), waitForEventThreads(FIRST), "stop", "join")
                .run().assertClean();

        List<String> commands = run.outcomes("cmd");
        assertWaitDone(commands.get(2), 1, run);
        assertWaitDone(commands.get(4), 2, run);
        assertEquals(List.of("same-array " + Packets.hex(FIRST_EVENT), "same-array " + Packets.hex(SECOND_EVENT)),
                run.outcomes("delivered"), run::toString);
        assertEquals("returned", run.outcome("join"), run::toString);

        new ThreadedOutput()
                .mainTrace(Texts.defaultInitTrace(BOTH))
                .command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .loopTrace(BridgeTexts.CALLBACK_THREW)
                .event(FIRST_EVENT).event(SECOND_EVENT)
                .assertMatches(run);
    }

    /** The wait command ended with every event thread done and all callbacks so far returning 1. */
    static void assertWaitDone(String waitOutcome, int callbacks, ChildResult run) {
        assertEquals(0, status(waitOutcome), () -> "wait for event threads; " + run);
        assertEquals(List.of(callbacks, callbacks), List.of(dataWord(waitOutcome, 4), dataWord(waitOutcome, 8)),
                () -> "callbacks made, returned 1; " + run);
    }
}
