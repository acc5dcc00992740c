package e2e;

import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A controller library that crashes, aborts or never returns, in the bridge's
 * host process: the JVM lives on, the calls in flight fail and say why, and
 * exit and init start a fresh host that works. Runs in process isolation only.
 */
class HostFaultTest {
    static final byte[] EVENT = EventRecords.event(0x01000000, 3, 11, 0x1F0, 0xFFFF, 1, "An event");
    /** A command the first generation's library answers; the faults below are set off by it. */
    static final String FAULTY = Packets.hex(Packets.packet(48, 1, 2, 0x01000000, 4));
    static final String HARMLESS = Packets.hex(Packets.packet(48, 4, 0, 0x01000000, 4));

    record Fault(String fault, String cause) {
        @Override
        public String toString() {
            return fault;
        }
    }

    static Stream<Fault> inCommand() {
        return Stream.of(new Fault("crash-in-command", "killed by signal 11"),
                new Fault("abort-in-command", "killed by signal 6"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("inCommand")
    void aFaultInACommandCostsTheHostAndANewOneServes(Fault f, @TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).scenario(faultOnFirst(f.fault, "1/2"))
                .steps("init", "cmd=" + FAULTY, "cmd=" + HARMLESS, "version", "exit", "init", "cmd=" + HARMLESS,
                        "exit")
                .run().assertClean();

        List<String> commands = run.outcomes("cmd");
        assertTrue(commands.get(0).startsWith("false " + FAULTY), "the faulty command fails, untouched; " + run);
        assertTrue(commands.get(1).startsWith("false " + HARMLESS), "and so does the next; " + run);
        assertTrue(Packets.resultOf(commands.get(2)), "a fresh host serves; " + run);
        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertEquals(List.of("false", "true"), run.outcomes("exit"), run::toString);
        assertTrue(run.simLog().contains("ir1 fault " + f.fault), run::toString);
        assertTrue(run.trace().contains(String.format(BridgeTexts.HOST_DIED_FORMAT, f.cause,
                "processNativeCommand cmdType 1 cmd 2")), run::toString);
        assertTrue(run.trace().contains(String.format(BridgeTexts.HOST_NOT_RUN_FORMAT, "getVersion", f.cause)),
                run::toString);
        // The faulty command's line before its library call outlives the host; the exit after the death
        // prints as one with no library loaded.
        assertEquals(Texts.summaryBefore(1, 2) + Texts.exitLines(1) + Texts.summaries(4, 0, 0) + Texts.exitLines(0),
                run.stdout(), run::toString);
    }

    @Test
    void aCrashOnAnEventThreadLeavesTheLoopParkedUntilItsStop(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).scenario(faultOnFirst("crash-on-event", null))
                .steps("init", registration(FIRST), "loop=268", report(FIRST, EVENT), "host=gone-await",
                        "cmd=" + HARMLESS, "stop", "join", "exit", "init", "cmd=" + HARMLESS, "exit")
                .run().assertClean();

        assertTrue(run.outcomes("delivered").isEmpty(), run::toString);
        assertEquals("returned", run.outcome("join"), "the parked loop ends on its stop; " + run);
        List<String> commands = run.outcomes("cmd");
        assertTrue(commands.get(2).startsWith("false " + HARMLESS), "the registration and the report ran, then the host died; " + run);
        assertTrue(Packets.resultOf(commands.get(3)), "a fresh host serves; " + run);
        String died = String.format(BridgeTexts.HOST_DIED_FORMAT, "killed by signal 11", "");
        assertTrue(run.trace().contains(died.substring(0, died.indexOf(';'))), run::toString);  // whatever came last
    }

    @Test
    void aCommandThatNeverReturnsIsEndedWithTheHostByExitWithinItsBound(@TempDir Path dir) throws Exception {
        long started = System.nanoTime();
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).scenario(faultOnFirst("hang-in-command", "1/2"))
                .steps("init", "cmdasync=" + FAULTY, "simlog=ir1 fault hang-in-command", "exit", "await=cmdasync", "init",
                        "cmd=" + HARMLESS, "exit")
                .run().assertClean();
        long seconds = java.util.concurrent.TimeUnit.NANOSECONDS.toSeconds(System.nanoTime() - started);

        assertEquals(List.of("false", "true"), run.outcomes("exit"), run::toString);
        assertTrue(run.outcomes("cmdasync").get(1).startsWith("false " + FAULTY), "the hung call fails, untouched; " + run);
        assertTrue(Packets.resultOf(run.outcome("cmd")), "a fresh host serves; " + run);
        assertTrue(run.trace().contains(BridgeTexts.HOST_EXIT_BOUND), run::toString);
        assertTrue(seconds < 25, "exit ended the hung host within its bound; took " + seconds + " s");
    }

    private static String faultOnFirst(String fault, String command) {
        StringBuilder scenario = new StringBuilder("[ir]\nfault = ").append(fault).append('\n');
        if (command != null) {
            scenario.append("fault.cmd = ").append(command).append('\n');
        }
        return scenario.append("[ir2]\n").toString();
    }
}
