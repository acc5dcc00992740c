package e2e;

import static e2e.BridgeTexts.REFUSED_DATA_SIZE_FORMAT;
import static e2e.BridgeTexts.REFUSED_NULL_ARRAY;
import static e2e.BridgeTexts.REFUSED_POINTER_RECORD_FORMAT;
import static e2e.BridgeTexts.REFUSED_REGISTRATION_FORMAT;
import static e2e.BridgeTexts.REFUSED_SHORT_FORMAT;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Packets.CMD_PARAM;
import static e2e.Packets.putU32;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.format;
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
                new Case("null array", "plain", null, REFUSED_NULL_ARRAY),
                new Case("empty array", "ir", new byte[0], format(REFUSED_SHORT_FORMAT, 0)),
                new Case("43 bytes", "plain", packet(43, 1, 2, 0), format(REFUSED_SHORT_FORMAT, 43)),
                new Case("dataSize one beyond the data area", "ir", packet(100, 1, 2, 57),
                        format(REFUSED_DATA_SIZE_FORMAT, 57, 56)),
                new Case("dataSize 1 in a 44-byte packet", "plain", packet(44, 1, 2, 1),
                        format(REFUSED_DATA_SIZE_FORMAT, 1, 0)),
                new Case("dataSize 0xFFFFFFFF is unsigned", "ir", packet(100, 1, 2, 0xFFFFFFFF),
                        format(REFUSED_DATA_SIZE_FORMAT, 4294967295L, 56)),
                new Case("registration record one byte too far", "plain", registration(304, 101),
                        format(REFUSED_REGISTRATION_FORMAT, 101, 304)),
                new Case("registration cmdParam that wraps around 2^32", "ir", registration(304, 0xFFFFFFFC),
                        format(REFUSED_REGISTRATION_FORMAT, 4294967292L, 304)),
                new Case("registration in a bare 44-byte packet", "plain", registration(44, 0),
                        format(REFUSED_REGISTRATION_FORMAT, 0, 44)),
                new Case("cmdType 6 cmd 3 in 75 bytes", "ir", packet(75, 6, 3, 0),
                        format(REFUSED_POINTER_RECORD_FORMAT, 75)),
                new Case("cmdType 6 cmd 3 in 44 bytes", "plain", packet(44, 6, 3, 0),
                        format(REFUSED_POINTER_RECORD_FORMAT, 44)));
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
