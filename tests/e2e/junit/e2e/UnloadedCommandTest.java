package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Packets.P_DATA;
import static e2e.Packets.STATUS;
import static e2e.Texts.commandTrace;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.exitLines;
import static e2e.Texts.summaries;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Before quorvaneInit and after quorvaneExit no slot is loaded: status 0, no library, both summaries. */
class UnloadedCommandTest {
    static final int CTRL_ID = 0x02000001;

    @Test
    void commandBeforeInit(@TempDir Path dir) throws Exception {
        byte[] packet = Packets.packet(80, 7, 8, CTRL_ID, 36);
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .scenario(SimScenario.create().reply(2, 7, 8, 22, "").text())
                .steps("cmd=" + Packets.hex(packet)).run().assertClean();

        assertReachedNoLibrary(packet, run);
        assertEquals(commandTrace(7, 8, CTRL_ID, false), run.trace(), run::toString);
        assertEquals(summaries(7, 8, 0), run.stdout(), run::toString);
    }

    @Test
    void commandAfterExit(@TempDir Path dir) throws Exception {
        byte[] packet = Packets.packet(80, 7, 8, CTRL_ID, 36);
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .scenario(SimScenario.create().reply(2, 7, 8, 22, "").text())
                .steps("init", "exit", "cmd=" + Packets.hex(packet)).run().assertClean();

        assertReachedNoLibrary(packet, run);
        assertEquals(defaultInitTrace(List.of(IR, IR2)) + commandTrace(7, 8, CTRL_ID, false), run.trace(),
                run::toString);
        assertEquals(exitLines(0) + summaries(7, 8, 0), run.stdout(), run::toString);
    }

    private static void assertReachedNoLibrary(byte[] packet, ChildResult run) {
        String outcome = run.outcome("cmd");
        assertTrue(Packets.resultOf(outcome), run::toString);
        byte[] after = Packets.arrayOf(outcome);
        byte[] expected = packet.clone();
        Packets.putU32(expected, STATUS, 0);
        Packets.putU32(expected, P_DATA, Packets.u32(after, P_DATA));
        assertEquals(Packets.hex(expected), Packets.hex(after), run::toString);
        assertEquals(List.of(), SimLog.commandsAfterInit(run).stream()
                .filter(c -> !(c.cmdType() == 0 && c.cmd() == 9)).toList(), run::toString);
    }
}
