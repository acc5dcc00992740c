package plugins.packet;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class CommandPacketTest {

    private static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; i++) {
            out[i] = (byte) values[i];
        }
        return out;
    }

    @Test
    void fieldsLandAtTheirOffsetsLittleEndian() {
        CommandPacket p = CommandPacket.create(10, 12, 0x02000001, 8)
                .cmdParam(0x11223344).spare(bytes(0xA1, 0xA2, 0xA3, 0xA4));
        byte[] b = p.bytes();

        assertEquals(44 + 8, b.length);
        assertArrayEquals(bytes(0, 0, 0, 0), Arrays.copyOfRange(b, 0, 4), "status word starts at zero");
        assertEquals(10, b[4]);
        assertEquals(12, b[5]);
        assertArrayEquals(bytes(0, 0), Arrays.copyOfRange(b, 6, 8), "bytes between cmd and ctrlId untouched");
        assertArrayEquals(bytes(0x01, 0x00, 0x00, 0x02), Arrays.copyOfRange(b, 8, 12));
        assertArrayEquals(bytes(0x44, 0x33, 0x22, 0x11), Arrays.copyOfRange(b, 20, 24));
        assertArrayEquals(bytes(8, 0, 0, 0), Arrays.copyOfRange(b, 32, 36), "dataSize defaults to the data length");
        assertArrayEquals(bytes(0, 0, 0, 0), Arrays.copyOfRange(b, 36, 40), "pData is the bridge's to fill");
        assertArrayEquals(bytes(0xA1, 0xA2, 0xA3, 0xA4), Arrays.copyOfRange(b, 40, 44));
        assertArrayEquals(new byte[8], Arrays.copyOfRange(b, 44, 52));
    }

    @Test
    void readsWhatTheBridgeWroteBackInTheSameArray() {
        byte[] b = CommandPacket.create(0, 4, 0, 12).bytes();
        System.arraycopy(bytes(0xFF, 0xFF, 0xFF, 0xFF), 0, b, 0, 4);        // status -1
        System.arraycopy(bytes(0x2C, 0x10, 0xC0, 0xF7), 0, b, 36, 4);       // an address above 2 GiB
        System.arraycopy(bytes(0xFE, 0xCA, 0xEF, 0xBE), 0, b, 44, 4);

        CommandPacket p = CommandPacket.wrap(b);
        assertEquals(-1, p.status());
        assertEquals(0xF7C0102CL, Integer.toUnsignedLong(p.pData()));
        assertEquals(0xBEEFCAFE, p.dataInt(0));
        assertEquals(0xCAFE, p.dataU16(0));
        assertEquals(0xFE, p.dataU8(0));
    }

    @Test
    void dataAreaIsCopiedAndSized() {
        CommandPacket p = CommandPacket.create(1, 2, 3, bytes(9, 8, 7));
        assertEquals(3, p.dataSize());
        assertArrayEquals(bytes(9, 8, 7), p.dataBytes(0, 3));

        CommandPacket empty = CommandPacket.create(0, 0, 0, new byte[0]);
        assertEquals(44, empty.length());
        assertEquals(0, empty.dataSize());
        assertEquals(0, empty.dataLength());
    }

    @Test
    void refusesWhatCannotBeAPacketOrLiesOutsideTheDataArea() {
        assertThrows(IllegalArgumentException.class, () -> CommandPacket.wrap(null));
        assertThrows(IllegalArgumentException.class, () -> CommandPacket.wrap(new byte[43]));
        assertThrows(IllegalArgumentException.class, () -> CommandPacket.create(256, 0, 0, 0));
        assertThrows(IllegalArgumentException.class, () -> CommandPacket.create(0, -1, 0, 0));
        CommandPacket p = CommandPacket.create(0, 0, 0, 4);
        assertThrows(IndexOutOfBoundsException.class, () -> p.dataInt(1));
        assertThrows(IndexOutOfBoundsException.class, () -> p.dataU8(-1));
        assertThrows(IndexOutOfBoundsException.class, () -> p.putData(2, new byte[3]));
    }

    @ParameterizedTest
    @CsvSource({
        "0x00000005, 0", "0x01000000, 1", "0x02000001, 2", "0x03000000, 3", "0xFF000001, 255",
    })
    void libTypeIsTheUnsignedTopByte(String id, int libType) {
        int ctrlId = Integer.parseUnsignedInt(id.substring(2), 16);
        assertEquals(libType, CommandPacket.libType(ctrlId));
        assertEquals(ctrlId, CommandPacket.wrap(new byte[44]).ctrlId(ctrlId).ctrlId());
        assertEquals(ctrlId, CommandPacket.controllerId(libType, ctrlId & 0xFFFFFF));
    }

    @Test
    void toStringIsOneLineWithTheCommand() {
        String s = CommandPacket.create(0xF0, 2, 0x02000000, 4).toString();
        assertEquals(-1, s.indexOf('\n'));
        assertEquals(true, s.contains("cmdType=240 cmd=2 ctrlId=0x02000000"), s);
    }
}
