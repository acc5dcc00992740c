package e2e;

import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.REPORT_EVENTS;
import static e2e.EventPackets.REPORT_EVENTS_HERE;
import static e2e.EventPackets.REPORT_NULL_HERE;
import static e2e.EventPackets.SECOND;
import static e2e.EventPackets.SIM_CONTROL;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.EventPackets.reportHere;
import static e2e.EventPackets.reportNullHere;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Texts.defaultInitTrace;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Shutdown as real applications lead it: quorvaneExit while other threads send
 * commands, with events still waiting, or from inside pluginCallback; libraries
 * that call back inside a command, or with a null record; and the lifecycle
 * misuses that now say what happened.
 */
class ShutdownSafetyTest {
    static final List<Library> BOTH = List.of(IR, IR2);
    static final byte[] EVENT_A = EventRecords.event(0x01000000, 3, 11, 0x1F0, 0xFFFF, 1, "First event");
    static final byte[] EVENT_B = EventRecords.event(0x01000000, 3, 12, 0x1F1, 0x0002, 2, "Second event");

    private static String statusLine(int cmdType, int cmd, int ctrlId, int status) {
        return Texts.summaries(cmdType, cmd, status);
    }

    @Test
    void exitRacingCommandsOnSeveralThreadsNeverCallsAnUnloadedLibrary(@TempDir Path dir) throws Exception {
        SimScenario scenario = SimScenario.create().reply(1, 7, 7, 5, "").reply(2, 7, 7, 5, "");
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).scenario(scenario.text())
                .steps("race=4:40")
                .run().assertClean();

        Matcher m = Pattern.compile("inits=40 exits=40 refused=0 statuses=\\[([-0-9, ]*)] commands>0=true "
                + "versions>0=true").matcher(run.outcome("race"));
        assertTrue(m.matches(), run::toString);
        Set<Integer> statuses = new TreeSet<>();
        for (String status : m.group(1).split(", ")) {
            statuses.add(Integer.parseInt(status));
        }
        assertTrue(Set.of(0, 5).containsAll(statuses) && statuses.contains(5),
                "a command answers with the library's status, or 0 while its library is not loaded: " + statuses);
    }

    /**
     * Registrations and event reports race init and exit: no command may reach a
     * library during or after its exit command, where it would start event
     * threads that run on after the exit.
     */
    @Test
    void exitRacingEventReportsStartsNoLibraryThreadAfterTheExit(@TempDir Path dir) throws Exception {
        byte[] second = EventRecords.event(0x02000001, 4, 13, 0x1F2, 0x0001, 3, "Second generation");
        String packets = String.join(",", List.of(registration(FIRST), report(FIRST, EVENT_A),
                registration(SECOND), report(SECOND, second)).stream().map(step -> step.substring(4)).toList());
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("race=2:300:" + packets)
                .run().assertClean();

        assertTrue(run.outcome("race").startsWith("inits=300 exits=300 refused=0 "), run::toString);
    }

    /**
     * A listener calls System.exit while a shutdown hook closes the session: the
     * hook's quorvaneExit, after the stop, releases the event the listener still
     * holds, so the exit command can end its library thread and the JVM ends.
     */
    @Test
    void systemExitInAListenerWithAClosingShutdownHookEndsTheJvm(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", "session=close-at-exit", "callback=exit:7", registration(FIRST),
                        report(FIRST, EVENT_A), "park")
                .start().finish();  // stdin stays open: only the listener's System.exit ends the child

        assertEquals(7, run.exitCode(), run::toString);
        assertTrue(run.results().contains("hook closed"), run::toString);
        assertFalse(run.stdout().contains(ChildResult.JNI_WARNING) || run.stderr().contains(ChildResult.JNI_WARNING),
                run::toString);
    }

    /**
     * After a stop, quorvaneExit on another thread does not wait for a listener
     * that does not return: the event counts as handled, its library thread goes
     * on, and the loop ends once the listener returns.
     */
    @Test
    void exitAfterAStopReleasesTheEventABlockedListenerHolds(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=block", report(FIRST, EVENT_A),
                        "await=delivered", "stop", "exit", "unblock", "join", "init")
                .run().assertClean();

        assertEquals("true", run.outcome("exit"), run::toString);
        assertEquals("returned", run.outcome("join"), run::toString);
        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertFalse(run.trace().contains(BridgeTexts.AEN_RELEASED_AT_EXIT), run::toString);
    }

    @Test
    void exitWithAnEventWaitingAndNoLoopReleasesItAndANewInitStarts(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), report(FIRST, EVENT_A), "simlog=ir1 callback seq=", "exit", "init")
                .run().assertClean();

        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertEquals("true", run.outcome("exit"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0).command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0)
                .exit(0)
                .mainTrace(defaultInitTrace(BOTH))
                .eventReleasedAtExit(EVENT_A)
                .assertMatches(run);
    }

    @Test
    void exitInsidePluginCallbackCountsTheDeliveryAsHandledAndReleasesTheQueue(@TempDir Path dir)
            throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=step:exit", report(FIRST, EVENT_A, EVENT_B),
                        "await=inside exit", "stop", "join", "init")
                .run().assertClean();

        assertEquals("exit true", run.outcome("inside"), run::toString);
        assertEquals("returned", run.outcome("join"), run::toString);
        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        List<String> delivered = run.outcomes("delivered");
        assertEquals(1, delivered.size(), run::toString);
        boolean aFirst = delivered.get(0).equals("same-array " + Packets.hex(EVENT_A));
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0).command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0)
                .mainTrace(defaultInitTrace(BOTH))
                .loopExit(0)
                .event(aFirst ? EVENT_A : EVENT_B)
                .eventReleasedAtExit(aFirst ? EVENT_B : EVENT_A)
                .assertMatches(run);
    }

    @Test
    void anEventReportedInsideACommandFromPluginCallbackIsReturnedUndelivered(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=step:" + reportHere(FIRST, EVENT_B),
                        report(FIRST, EVENT_A), "await=inside cmd", "stop", "join", "exit")
                .run().assertClean();

        assertEquals(List.of("same-array " + Packets.hex(EVENT_A)), run.outcomes("delivered"), run::toString);
        assertTrue(run.outcome("inside").startsWith("cmd true 00000000"), run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0).command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0)
                .exit(0)
                .loopTrace(Texts.callSent(SIM_CONTROL, REPORT_EVENTS_HERE)
                        + Texts.routeTrace(FIRST, SIM_CONTROL, REPORT_EVENTS_HERE, true)
                        + BridgeTexts.AEN_RECEIVED + BridgeTexts.AEN_REENTRANT + BridgeTexts.AEN_RETURNED
                        + Texts.callReturned(SIM_CONTROL, REPORT_EVENTS_HERE))
                .loopStdout(Texts.summaryBefore(SIM_CONTROL, REPORT_EVENTS_HERE))
                .loopDump(EVENT_B)
                .loopStdout(Texts.summaryAfter(SIM_CONTROL, REPORT_EVENTS_HERE, 0))
                .event(EVENT_A)
                .assertMatches(run);
    }

    @Test
    void anEventReportedInsideACommandOnAnotherThreadIsDelivered(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", reportHere(FIRST, EVENT_A), "stop", "join")
                .run().assertClean();

        assertEquals(List.of("same-array " + Packets.hex(EVENT_A)), run.outcomes("delivered"), run::toString);
        String trace = defaultInitTrace(BOTH) + Texts.commandTrace(0, 1, FIRST, true)
                + Texts.callSent(SIM_CONTROL, REPORT_EVENTS_HERE)
                + Texts.routeTrace(FIRST, SIM_CONTROL, REPORT_EVENTS_HERE, true)
                + BridgeTexts.AEN_RECEIVED + BridgeTexts.AEN_RETURNED + Texts.callReturned(SIM_CONTROL, REPORT_EVENTS_HERE);
        assertEquals(trace, run.trace(), run::toString);
        assertEquals(statusLine(0, 1, FIRST, 0) + Texts.summaryBefore(SIM_CONTROL, REPORT_EVENTS_HERE)
                + String.join("", EventRecords.dumpPrints(EVENT_A))
                + Texts.summaryAfter(SIM_CONTROL, REPORT_EVENTS_HERE, 0), run.stdout(), run::toString);
    }

    @Test
    void manyDumpsInsideOneCommandKeepTheirPlaceBetweenItsSummaries(@TempDir Path dir) throws Exception {
        // More dumps than one reply of the host carries back with it (a few KiB).
        byte[][] events = new byte[24][];
        StringBuilder dumps = new StringBuilder();
        for (int i = 0; i < events.length; i++) {
            events[i] = EventRecords.event(0x01000000, 3, 100 + i, 0x1F0, 0xFFFF, 1, "Event number " + i);
            dumps.append(String.join("", EventRecords.dumpPrints(events[i])));
        }
        String report = reportHere(FIRST, events);
        // Delivered one at a time by a loop, or released at once after the loop has ended.
        for (List<String> steps : List.of(List.of("init", registration(FIRST), "loop=268", report, "stop", "join"),
                List.of("init", registration(FIRST), "loop=268", "stop", "join", report))) {
            ChildResult run = BridgeChild.in(dir.resolve(Integer.toString(steps.indexOf(report))))
                    .libraries(IR, IR2).steps(steps.toArray(String[]::new)).run().assertClean();

            assertEquals(steps.indexOf(report) == 3 ? events.length : 0, run.outcomes("delivered").size(),
                    run::toString);
            assertEquals(statusLine(0, 1, FIRST, 0) + Texts.summaryBefore(SIM_CONTROL, REPORT_EVENTS_HERE) + dumps
                    + Texts.summaryAfter(SIM_CONTROL, REPORT_EVENTS_HERE, 0), run.stdout(), run::toString);
        }
    }

    @Test
    void aNullRecordLeavesOneTraceLineAndNoDump(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), reportNullHere(FIRST))
                .run().assertClean();

        assertEquals(defaultInitTrace(BOTH) + Texts.commandTrace(0, 1, FIRST, true)
                + Texts.callSent(SIM_CONTROL, REPORT_NULL_HERE) + Texts.routeTrace(FIRST, SIM_CONTROL, REPORT_NULL_HERE, true)
                + BridgeTexts.AEN_NULL_RECORD + Texts.callReturned(SIM_CONTROL, REPORT_NULL_HERE), run.trace(), run::toString);
        assertEquals(statusLine(0, 1, FIRST, 0) + statusLine(SIM_CONTROL, REPORT_NULL_HERE, FIRST, 0), run.stdout(),
                run::toString);
    }

    @Test
    void initExitInitWithoutALoopIsNotRefused(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", "exit", "init", "exit")
                .run().assertClean();

        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertEquals(List.of("true", "true"), run.outcomes("exit"), run::toString);
        assertEquals(Texts.exitLines(0) + Texts.exitLines(0), run.stdout(), run::toString);
        assertEquals(defaultInitTrace(BOTH) + defaultInitTrace(BOTH), run.trace(), run::toString);
    }

    /** A start that runs no loop returns at once, with one trace line that names the reason. */
    @Test
    void everyStartThatRunsNoLoopSaysWhy(@TempDir Path dir) throws Exception {
        record Case(String name, List<String> steps, String trace) {
        }
        String init = defaultInitTrace(BOTH);
        List<Case> cases = List.of(
                new Case("before quorvaneInit", List.of("loop=268", "join"), BridgeTexts.LOOP_NO_OBJECTS),
                new Case("after a loop closed the objects", List.of("init", "loop=268", "stop", "join", "loop=268", "join"),
                        init + BridgeTexts.LOOP_NO_OBJECTS),
                // The second loop returns at once; the stop waits for that, since the
                // bridge's "parked" is the first loop's.
                new Case("while another loop runs", List.of("init", "loop=268", "loop=268", "await=loop returned",
                        "stop", "join"),
                        init + BridgeTexts.LOOP_ALREADY_RUNNING),
                new Case("after a stop request", List.of("init", "stop", "loop=268", "join"), init + BridgeTexts.LOOP_AFTER_STOP));
        for (Case c : cases) {
            ChildResult run = BridgeChild.in(dir.resolve(c.name().replace(' ', '-'))).libraries(IR, IR2)
                    .steps(c.steps().toArray(String[]::new))
                    .run().assertClean();
            assertTrue(run.outcomes("join").stream().allMatch("returned"::equals), () -> c.name() + "\n" + run);
            assertEquals(c.trace(), run.trace(), () -> c.name() + "\n" + run);
            assertEquals("", run.stdout(), () -> c.name() + "\n" + run);
        }
    }
}
