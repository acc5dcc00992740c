package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Packets.STATUS;
import static e2e.Texts.commandTrace;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.summaries;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * One command packet after a successful init: the library chosen by the top
 * byte of the controller id gets it (each library answers with a status of its
 * own, so the status word tells which one did), with the exact trace lines of
 * the command and the router and the two summaries on standard output.
 */
class CommandRoutingTest {
    static final int FIRST_STATUS = 11;
    static final int SECOND_STATUS = 22;

    /** {@code target} is the generation expected to receive the command, 0 for none. */
    record Case(String name, String pluginClass, List<Library> libraries, int ctrlId, int cmdType, int cmd,
            int target, int firstStatus) {
        int expectedStatus() {
            return target == 1 ? firstStatus : target == 2 ? SECOND_STATUS : 0;
        }

        @Override
        public String toString() {
            return name + " via " + pluginClass;
        }
    }

    static Stream<Case> cases() {
        List<Library> both = List.of(IR, IR2);
        return Stream.of(
                new Case("0x02000001 goes to the second generation, five router lines", "plain", both,
                        0x02000001, 7, 8, 2, FIRST_STATUS),
                new Case("0xFF000001 goes to the first generation, printed as -16777215 and 255", "ir", both,
                        0xFF000001, 7, 8, 1, FIRST_STATUS),
                new Case("libType 0 goes to the first generation", "plain", both, 0x00000005, 1, 2, 1, FIRST_STATUS),
                new Case("libType 1 goes to the first generation", "ir", both, 0x01000000, 1, 2, 1, FIRST_STATUS),
                new Case("libType 3 goes to the first generation", "plain", both, 0x03000000, 1, 2, 1, FIRST_STATUS),
                new Case("cmdType 10 cmd 12: decimal before, hexadecimal after", "ir", both,
                        0x02000001, 10, 12, 2, FIRST_STATUS),
                new Case("cmdType 200 cmd 255 print unsigned", "plain", both, 0x02FFFFFF, 200, 255, 2, FIRST_STATUS),
                new Case("libType 2 with only the first generation loaded reaches no library", "plain",
                        List.of(IR), 0x02000001, 7, 8, 0, FIRST_STATUS),
                new Case("libType 1 with only the second generation loaded reaches no library", "ir",
                        List.of(IR2), 0x01000000, 7, 8, 0, FIRST_STATUS),
                new Case("status -1 comes back as FF FF FF FF", "plain", both, 0x01000000, 7, 8, 1, -1));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void commandReachesItsLibrary(Case c, @TempDir Path dir) throws Exception {
        SimScenario scenario = SimScenario.create()
                .reply(1, c.cmdType, c.cmd, c.firstStatus, "")
                .reply(2, c.cmdType, c.cmd, SECOND_STATUS, "");
        byte[] packet = Packets.packet(64, c.cmdType, c.cmd, c.ctrlId, 20);
        ChildResult run = BridgeChild.in(dir)
                .libraries(c.libraries.toArray(Library[]::new))
                .scenario(scenario.text())
                .steps("init", "class=" + c.pluginClass, "cmd=" + Packets.hex(packet))
                .run()
                .assertClean();

        String outcome = run.outcome("cmd");
        assertTrue(Packets.resultOf(outcome), run::toString);
        assertEquals(c.expectedStatus(), Packets.u32(Packets.arrayOf(outcome), STATUS), run::toString);
        assertEquals(defaultInitTrace(c.libraries) + commandTrace(c.cmdType, c.cmd, c.ctrlId, c.target != 0),
                run.trace(), run::toString);
        assertEquals(summaries(c.cmdType, c.cmd, c.expectedStatus()), run.stdout(), run::toString);

        List<SimLog.Command> received = SimLog.commandsAfterInit(run);
        if (c.target == 0) {
            assertEquals(List.of(), received, run::toString);
        } else {
            assertEquals(1, received.size(), run::toString);
            assertEquals(c.target, received.get(0).generation(), run::toString);
            assertEquals(c.ctrlId, received.get(0).ctrlId(), run::toString);
        }
    }
}
