package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Packets.BLOCK;
import static e2e.Packets.CMD_PARAM;
import static e2e.Packets.DATA;
import static e2e.Packets.DATA_SIZE;
import static e2e.Packets.P_DATA;
import static e2e.Packets.REGISTRATION_CALLBACK;
import static e2e.Packets.STATUS;
import static e2e.Packets.putU32;
import static e2e.Packets.u32;
import static e2e.Texts.commandTrace;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.summaries;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The addresses that the bridge completes inside a packet, as the library saw
 * them (observation log) and as Java finds them after the call. Every other
 * byte, the spare bytes included, must come back exactly as Java wrote it:
 * the packets carry a byte pattern and the library writes nothing.
 */
class AddressCompletionTest {
    static final int CTRL_ID = 0x01000000;  // first generation

    enum Completion { PDATA_ONLY, REGISTRATION, POINTER_RECORD }

    record Case(String name, String pluginClass, Completion completion, byte[] packet) {
        @Override
        public String toString() {
            return name + " via " + pluginClass;
        }
    }

    static byte[] packet(int length, int cmdType, int cmd, int dataSize, int cmdParam) {
        byte[] packet = Packets.packet(length, cmdType, cmd, CTRL_ID, dataSize);
        putU32(packet, CMD_PARAM, cmdParam);
        return packet;
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("ordinary command, dataSize filling the data area", "plain", Completion.PDATA_ONLY,
                        packet(100, 1, 2, 56, 40)),
                new Case("44-byte packet with dataSize 0: pData just past the end", "ir", Completion.PDATA_ONLY,
                        packet(44, 1, 2, 0, 40)),
                new Case("registration, record at the data area (cmdParam 40)", "plain", Completion.REGISTRATION,
                        packet(244, 0, 1, 200, 40)),
                new Case("registration, record at the block (cmdParam 0)", "ir", Completion.REGISTRATION,
                        packet(204, 0, 1, 0, 0)),
                new Case("registration, callback word ending the array (cmdParam 100)", "plain",
                        Completion.REGISTRATION, packet(304, 0, 1, 16, 100)),
                new Case("cmdType 6 cmd 3 with dataSize 100 beyond the data area: 32", "ir",
                        Completion.POINTER_RECORD, packet(120, 6, 3, 100, 40)),
                new Case("cmdType 6 cmd 3 in 76 bytes", "plain", Completion.POINTER_RECORD, packet(76, 6, 3, 0, 40)),
                new Case("cmdType 0 cmd 3: pData only", "ir", Completion.PDATA_ONLY, packet(244, 0, 3, 60, 40)),
                new Case("cmdType 6 cmd 1: pData only", "plain", Completion.PDATA_ONLY, packet(244, 6, 1, 60, 40)),
                new Case("cmdType 1 cmd 1: pData only", "ir", Completion.PDATA_ONLY, packet(244, 1, 1, 60, 40)),
                new Case("cmdType 1 cmd 3: pData only", "plain", Completion.PDATA_ONLY, packet(244, 1, 3, 60, 40)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void completionsSeenByLibraryAndJava(Case c, @TempDir Path dir) throws Exception {
        byte[] before = c.packet;
        int cmdType = before[Packets.CMD_TYPE] & 0xFF;
        int cmd = before[Packets.CMD] & 0xFF;
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", "class=" + c.pluginClass, "cmd=" + Packets.hex(before))
                .run()
                .assertClean();

        String outcome = run.outcome("cmd");
        assertTrue(Packets.resultOf(outcome), run::toString);
        byte[] after = Packets.arrayOf(outcome);
        int pData = u32(after, P_DATA);
        int block = pData - (DATA - BLOCK);
        assertNotEquals(0, pData, run::toString);

        byte[] expected = before.clone();
        putU32(expected, STATUS, 0);
        putU32(expected, P_DATA, pData);
        int recordOffset = u32(before, CMD_PARAM);
        long dataSizeSeen = Integer.toUnsignedLong(u32(before, DATA_SIZE));
        switch (c.completion) {
            case REGISTRATION -> {
                int callbackAt = BLOCK + recordOffset + REGISTRATION_CALLBACK;
                int callback = u32(after, callbackAt);
                assertNotEquals(0, callback, () -> "callback word; " + run);
                assertEquals(List.of(callback), SimLog.registeredCallbacks(run), run::toString);
                putU32(expected, CMD_PARAM, block + recordOffset);
                putU32(expected, callbackAt, callback);
            }
            case POINTER_RECORD -> {
                putU32(expected, DATA_SIZE, 32);
                putU32(expected, DATA + 28, pData + 32);
                dataSizeSeen = 32;
            }
            case PDATA_ONLY -> {
            }
        }
        assertEquals(Packets.hex(expected), Packets.hex(after), () -> "array after the call; " + run);

        SimLog.Command seen = new SimLog.Command(1, cmdType, cmd, CTRL_ID, dataSizeSeen, "+40",
                u32(expected, CMD_PARAM));
        assertEquals(List.of(seen), SimLog.commandsAfterInit(run), run::toString);
        assertEquals(defaultInitTrace(List.of(IR, IR2)) + commandTrace(cmdType, cmd, CTRL_ID, true),
                run.trace(), run::toString);
        assertEquals(summaries(cmdType, cmd, 0), run.stdout(), run::toString);
    }
}
