package e2e;

import static e2e.EventPackets.SECOND;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.EventPackets.waitForEventThreads;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Standard output never holds up the bridge: with a pipe nobody reads,
 * commands, events and quorvaneExit go on, what did not fit is dropped whole
 * and counted in one trace line; when the reader keeps up, or the JVM ends
 * with System.exit, every print arrives.
 */
class ConsoleOutputTest {
    /** Far more than a pipe and the bridge's queue hold together (128 KiB). */
    private static final int COMMANDS = 3000;
    private static final int EVENTS = 40;
    /** The version command, which the simulator answers with status 0 (as does an exited library). */
    private static final String COMMAND = "cmd=" + Packets.hex(Packets.packet(Packets.DATA + 12, 0, 4, SECOND, 12));
    private static final String SUMMARIES = Texts.summaries(0, 4, 0);
    private static final Pattern DROPPED = Pattern.compile(
            Pattern.quote(BridgeTexts.CONSOLE_DROPPED_FORMAT).replace("%d", "\\E([0-9]+)\\Q"));

    /** Commands, a burst of events and an exit, all while nobody reads; then the reader comes. */
    private static List<String> busySteps() {
        byte[][] events = new byte[EVENTS][];
        for (int i = 0; i < EVENTS; i++) {
            events[i] = EventRecords.event(SECOND, 1, 5000 + i, 0x71, 1, 0, "Event " + i + " while nobody reads");
        }
        return List.of("init", registration(SECOND), "loop=268",
                "repeat=" + COMMANDS + ":" + COMMAND, report(SECOND, events), waitForEventThreads(SECOND),
                "stop", "join", "exit", "park", COMMAND);
    }

    @Test
    void aPipeNobodyReadsHoldsUpNothingAndTheDropIsCountedOnce(@TempDir Path dir) throws Exception {
        // The same run with standard output a file: every print, for the count.
        ChildResult everything = BridgeChild.in(dir.resolve("file")).libraries(IR, IR2)
                .steps(busySteps().toArray(String[]::new)).run().assertClean();
        assertEquals(List.of(), droppedCounts(everything), everything::toString);

        BridgeChild.Running child = BridgeChild.in(dir.resolve("pipe")).libraries(IR, IR2).stdoutPipe()
                .steps(busySteps().toArray(String[]::new)).start();
        // A print that waited for the pipe would hold the child before it gets here.
        child.awaitResult("park reached");
        child.drainStdout();
        child.closeInput();
        ChildResult run = child.finish().assertClean();

        assertEquals("done " + COMMANDS, run.outcome("repeat"), run::toString);
        assertEquals(List.of("true"), run.outcomes("exit"), run::toString);
        assertEquals(EVENTS, run.outcomes("delivered").size(), run::toString);
        // The queue is still full at the last command, so the count comes at
        // the end, once (its report once the queue empties again is a case
        // of the core's tests).
        List<Long> dropped = droppedCounts(run);
        assertEquals(1, dropped.size(), () -> "one line for the drop; " + run);
        // Whole prints were dropped, and nothing else was lost.
        assertEquals(everything.stdout().length(), run.stdout().length() + dropped.get(0), run::toString);
    }

    @Test
    void aPipeNobodyEverReadsStillLetsTheJvmEnd(@TempDir Path dir) throws Exception {
        BridgeChild.Running child = BridgeChild.in(dir).libraries(IR, IR2).stdoutPipe()
                .steps("init", "repeat=" + COMMANDS + ":" + COMMAND, "exit").start();
        // finish() fails the test when the child outlives its time limit.
        ChildResult run = child.finish().assertClean();
        assertEquals(List.of("true"), run.outcomes("exit"), run::toString);
        assertEquals(1, droppedCounts(run).size(), () -> "the drop is counted at the end; " + run);
    }

    @ParameterizedTest(name = "standard output a {0}")
    @ValueSource(strings = {"file", "pipe"})
    void everyPrintArrivesWhenTheJvmEndsWithSystemExit(String output, @TempDir Path dir) throws Exception {
        BridgeChild child = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", "repeat=200:" + COMMAND, "exit", "system-exit=0");
        if (output.equals("pipe")) {
            child.stdoutPipe();
        }
        BridgeChild.Running running = child.start();
        if (output.equals("pipe")) {
            running.drainStdout();
        }
        ChildResult run = running.finish().assertClean();

        assertEquals(SUMMARIES.repeat(200) + BridgeTexts.EXIT_BEFORE + Texts.exitAfter(0), run.stdout(),
                run::toString);
        assertEquals(List.of(), droppedCounts(run), run::toString);
    }

    private static List<Long> droppedCounts(ChildResult run) {
        List<Long> counts = new ArrayList<>();
        Matcher matcher = DROPPED.matcher(run.trace());
        while (matcher.find()) {
            counts.add(Long.parseLong(matcher.group(1)));
        }
        return counts;
    }
}
