package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Packets.CMD_PARAM;
import static e2e.Packets.putU32;
import static e2e.Texts.defaultInitTrace;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A packet that breaks a limit is refused after a successful init: the method
 * returns false, no library is called, the array comes back byte for byte as
 * Java wrote it, nothing is printed, and one trace line names the limit.
 */
class RefusalTest {
    static final int CTRL_ID = 0x01000000;

    /** {@code packet} null sends a null array. */
    record Case(String name, String pluginClass, byte[] packet, String traceLine) {
        @Override
        public String toString() {
            return name + " via " + pluginClass;
        }
    }

    static byte[] packet(int length, int cmdType, int cmd, int dataSize) {
        return Packets.packet(length, cmdType, cmd, CTRL_ID, dataSize);
    }

    static byte[] registration(int length, int cmdParam) {
        byte[] packet = packet(length, 0, 1, 0);
        putU32(packet, CMD_PARAM, cmdParam);
        return packet;
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("null array", "plain", null, "Refused command packet: the array is null.\n"),
                new Case("empty array", "ir", new byte[0],
                        "Refused command packet: 0 bytes, fewer than the 44 of status word, command block and spare bytes.\n"),
                new Case("43 bytes", "plain", packet(43, 1, 2, 0),
                        "Refused command packet: 43 bytes, fewer than the 44 of status word, command block and spare bytes.\n"),
                new Case("dataSize one beyond the data area", "ir", packet(100, 1, 2, 57),
                        "Refused command packet: dataSize 57 exceeds the data area of 56 bytes.\n"),
                new Case("dataSize 1 in a 44-byte packet", "plain", packet(44, 1, 2, 1),
                        "Refused command packet: dataSize 1 exceeds the data area of 0 bytes.\n"),
                new Case("dataSize 0xFFFFFFFF is unsigned", "ir", packet(100, 1, 2, 0xFFFFFFFF),
                        "Refused command packet: dataSize 4294967295 exceeds the data area of 56 bytes.\n"),
                new Case("registration record one byte too far", "plain", registration(304, 101),
                        "Refused command packet: the registration record at cmdParam 101 puts its callback word outside the 304-byte array.\n"),
                new Case("registration cmdParam that wraps around 2^32", "ir", registration(304, 0xFFFFFFFC),
                        "Refused command packet: the registration record at cmdParam 4294967292 puts its callback word outside the 304-byte array.\n"),
                new Case("registration in a bare 44-byte packet", "plain", registration(44, 0),
                        "Refused command packet: the registration record at cmdParam 0 puts its callback word outside the 44-byte array.\n"),
                new Case("cmdType 6 cmd 3 in 75 bytes", "ir", packet(75, 6, 3, 0),
                        "Refused command packet: cmdType 6 cmd 3 needs at least 76 bytes, the array has 75.\n"),
                new Case("cmdType 6 cmd 3 in 44 bytes", "plain", packet(44, 6, 3, 0),
                        "Refused command packet: cmdType 6 cmd 3 needs at least 76 bytes, the array has 44.\n"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void refusedUntouched(Case c, @TempDir Path dir) throws Exception {
        String send = c.packet == null ? "cmdnull" : "cmd=" + Packets.hex(c.packet);
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", "class=" + c.pluginClass, send)
                .run()
                .assertClean();

        if (c.packet == null) {
            assertEquals("false", run.outcome("cmdnull"), run::toString);
        } else {
            assertEquals("false " + Packets.hex(c.packet), run.outcome("cmd"), run::toString);
        }
        assertEquals(List.of(), SimLog.commandsAfterInit(run), run::toString);
        assertEquals("", run.stdout(), run::toString);
        assertEquals(defaultInitTrace(List.of(IR, IR2)) + c.traceLine, run.trace(), run::toString);
    }
}
