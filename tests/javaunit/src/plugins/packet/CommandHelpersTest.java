package plugins.packet;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class CommandHelpersTest {

    @Test
    void registrationRecordAtTheDataAreaStartPutsTheCallbackWordAtPacketOffset240() {
        CommandPacket p = EventRegistration.create(0x02000000);
        assertEquals(0, p.cmdType());
        assertEquals(1, p.cmd());
        assertEquals(40, p.cmdParam(), "offset counts from the command block at packet offset 4");
        assertEquals(244, p.length(), "the callback word is the last word of the packet");
        assertEquals(200, p.dataSize());

        p.bytes()[240] = 0x78;       // as the bridge leaves it
        p.bytes()[243] = 0x12;
        assertEquals(0x12000078, EventRegistration.callbackWord(p, 0));
    }

    @Test
    void registrationRecordFurtherInKeepsItsBytesAndRearmRestoresTheOffset() {
        byte[] record = new byte[220];
        record[0] = 7;
        record[219] = 9;
        CommandPacket p = EventRegistration.create(5, 16, record);
        assertEquals(56, p.cmdParam());
        assertEquals(44 + 16 + 220, p.length());
        assertEquals(7, p.dataU8(16));
        assertEquals(9, p.dataU8(16 + 219));

        p.cmdParam(0xF7C01060);      // the record's address after a call
        EventRegistration.rearm(p, 16);
        assertEquals(56, p.cmdParam());
    }

    @Test
    void registrationRefusesARecordWithoutRoomForTheCallbackWord() {
        assertThrows(IllegalArgumentException.class, () -> EventRegistration.create(0, 0, new byte[199]));
        assertThrows(IllegalArgumentException.class, () -> EventRegistration.create(0, -4, new byte[200]));
    }

    @Test
    void linkedBufferCommandLaysOutRecordPointerWordAndBuffer() {
        byte[] record = new byte[28];
        record[0] = 0x55;
        CommandPacket p = LinkedBufferCommand.create(0x01000002, record, 16);
        assertEquals(6, p.cmdType());
        assertEquals(3, p.cmd());
        assertEquals(76 + 16, p.length());
        assertEquals(32, p.dataSize(), "the library sees the record's 32 bytes as the data");
        assertEquals(0x55, p.bytes()[44]);

        p.bytes()[72] = 0x4C;        // pointer word at packet offset 72, as the bridge leaves it
        p.bytes()[75] = 0x08;
        p.bytes()[76] = 0x66;        // further buffer from packet offset 76
        assertEquals(0x0800004C, LinkedBufferCommand.pointerWord(p));
        byte[] buffer = LinkedBufferCommand.buffer(p);
        assertEquals(16, buffer.length);
        assertEquals(0x66, buffer[0]);

        assertEquals(76, LinkedBufferCommand.create(0, new byte[32], 0).length(), "the smallest the bridge takes");
        assertThrows(IllegalArgumentException.class, () -> LinkedBufferCommand.create(0, new byte[33], 0));
    }

    @Test
    void libraryCommandsHaveTheirDataSizes() {
        assertEquals(68, LibraryCommands.init(0).dataSize());
        assertEquals(0, LibraryCommands.init(0).cmd());
        assertEquals(12, LibraryCommands.version(0).dataSize());
        assertEquals(4, LibraryCommands.version(0).cmd());
        assertEquals(0, LibraryCommands.exit(0).dataSize());
        assertEquals(9, LibraryCommands.exit(0).cmd());

        CommandPacket reply = LibraryCommands.init(0);
        reply.bytes()[44] = 2;
        reply.bytes()[46] = 1;       // beyond the u16 count
        assertEquals(2, LibraryCommands.controllerCount(reply));
    }

    /** Reply bytes 0..3 are the text after the dot, 4..11 the text before it; '~' stands for a NUL byte. */
    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "14~~     | 3~~~~~~~ | 3.14",
        "ABCD     | EFGHIJKL | EFGHIJKL.ABCD",
        "~~~~     | ~~~~~~~~ | .",
        "1%s~     | 2~X~~~~~ | 2.1%s",
    })
    void versionTextStopsAtNulAndNeverLeavesItsField(String after, String before, String expected) {
        CommandPacket reply = LibraryCommands.version(0)
                .putData(0, after.replace('~', '\0').getBytes(StandardCharsets.ISO_8859_1))
                .putData(4, before.replace('~', '\0').getBytes(StandardCharsets.ISO_8859_1));
        assertEquals(expected, LibraryCommands.versionText(reply));
    }
}
