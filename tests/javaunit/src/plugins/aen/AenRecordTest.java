package plugins.aen;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import plugins.aen.EventArguments.*;

/** Reads hand-made byte fixtures, so the reader is checked against the layout, not against the builder. */
class AenRecordTest {

    private static void put(byte[] record, int offset, int... values) {
        for (int i = 0; i < values.length; i++) {
            record[offset + i] = (byte) values[i];
        }
    }

    @Test
    void fixedFieldsAtTheirOffsets() {
        byte[] r = new byte[268];
        put(r, 4, 0x01, 0x00, 0x00, 0x80);        // controller id 2147483649, top bit set
        put(r, 8, 0x07, 0x00, 0x00, 0x00);
        put(r, 12, 0x2A, 0x01, 0x00, 0x00);
        put(r, 16, 0x10, 0x20, 0x30, 0x40);
        put(r, 20, 0x71, 0x00, 0x00, 0x00);
        put(r, 24, 0xFF, 0xFF);                   // locale: all areas
        put(r, 26, 0x99);                         // not a field
        put(r, 27, 0xFD);                         // class -3
        put(r, 28, 7);
        put(r, 140, 'R', 'e', 'b', 'u', 'i', 'l', 'd', 0, 'X');

        AenRecord a = AenRecord.copyOf(r);
        assertEquals(0, a.status());
        assertTrue(a.carriesEvent());
        assertEquals(-2147483647, a.controllerId(), "the dump's signed view");
        assertEquals(2147483649L, Integer.toUnsignedLong(a.controllerId()));
        assertEquals(7, a.registrationId());
        assertEquals(298, a.sequenceNumber());
        assertEquals(0x40302010, a.timeStamp());
        assertEquals(0x71, a.eventCode());
        assertEquals(0xFFFF, a.locale());
        assertEquals(-3, a.eventClass());
        assertEquals(7, a.argumentType());
        assertEquals("Rebuild", a.description());
    }

    @ParameterizedTest
    @CsvSource({"5, 5", "0x1F, 31", "0xFFFF, 65535"})
    void statusIsAnUnsignedU16(String low, int status) {
        byte[] r = new byte[268];
        int value = Integer.decode(low);
        put(r, 0, value & 0xFF, value >> 8, 0xEE, 0xEE);     // bytes 2..3 are not part of it
        AenRecord a = AenRecord.copyOf(r);
        assertEquals(status, a.status());
        assertFalse(a.carriesEvent());
    }

    @ParameterizedTest
    @CsvSource({"0xFF, -1", "0xFE, -2", "0x7F, 127", "0x80, -128", "0x00, 0"})
    void classIsSigned(String raw, int expected) {
        byte[] r = new byte[268];
        r[27] = (byte) (int) Integer.decode(raw);
        assertEquals(expected, AenRecord.copyOf(r).eventClass());
    }

    /** Argument area bytes hold their own record offset (44..139), so each value names where it was read. */
    private static byte[] areaNamedByOffset(int type) {
        byte[] r = new byte[268];
        for (int k = 44; k < 140; k++) {
            r[k] = (byte) k;
        }
        r[28] = (byte) type;
        return r;
    }

    static Stream<Arguments> everyArgumentType() {
        LdGroup ld44 = new LdGroup(0x2D2C, 0x2E);
        PdGroup pd44 = new PdGroup(0x2D2C, 0x2E, 0x2F);
        Progress prog48 = new Progress(0x3130, 0x3332);
        int u32at48 = 0x33323130;
        int u32at52 = 0x37363534;
        String text = new String(Arrays.copyOfRange(areaNamedByOffset(18), 44, 140), StandardCharsets.ISO_8859_1);
        return Stream.of(
            Arguments.of(1, new CdbSense(pd44, 0x30, 0x31)),
            Arguments.of(2, new Ld(ld44)),
            Arguments.of(3, new LdCount(ld44, 0x3736353433323130L)),
            Arguments.of(4, new LdLba(new LdGroup(0x3534, 0x36))),
            Arguments.of(5, new LdOwner(ld44, u32at48, u32at52)),
            Arguments.of(6, new LdLbaPdLba(new LdGroup(0x3D3C, 0x3E), new PdGroup(0x4140, 0x42, 0x43))),
            Arguments.of(7, new LdProgress(ld44, prog48)),
            Arguments.of(8, new LdState(ld44, u32at48, u32at52)),
            Arguments.of(9, new Strip(0x333231302F2E2D2CL, new LdGroup(0x3534, 0x36))),
            Arguments.of(10, new Pd(pd44)),
            Arguments.of(11, new PdError(pd44, u32at48)),
            Arguments.of(12, new PdLba(new PdGroup(0x3534, 0x36, 0x37))),
            Arguments.of(13, new PdLbaLd(new PdGroup(0x3534, 0x36, 0x37), new LdGroup(0x3938, 0x3A))),
            Arguments.of(14, new PdProgress(pd44, prog48)),
            Arguments.of(15, new PdState(pd44, u32at48, u32at52)),
            Arguments.of(16, new Pci(0x2D2C, 0x2F2E, 0x3130, 0x3332)),
            Arguments.of(17, new Rate(0x2F2E2D2C)),
            Arguments.of(18, new Text(text)),
            Arguments.of(19, new Time(0x2F2E2D2C, u32at48)));
    }

    @ParameterizedTest(name = "argument type {0}")
    @MethodSource("everyArgumentType")
    void everyKnownArgumentTypeReadsItsFieldsFromItsOffsets(int type, EventArguments expected) {
        EventArguments decoded = AenRecord.copyOf(areaNamedByOffset(type)).arguments();
        assertEquals(expected, decoded);
        assertEquals(type, decoded.type());
    }

    @ParameterizedTest
    @CsvSource({"0", "20", "128", "255"})
    void typesWithoutLayoutGiveTheRawArea(int type) {
        byte[] r = areaNamedByOffset(type);
        EventArguments decoded = AenRecord.copyOf(r).arguments();
        assertEquals(new Unlisted(type, Arrays.copyOfRange(r, 44, 140)), decoded);
        assertArrayEquals(Arrays.copyOfRange(r, 44, 140), ((Unlisted) decoded).area());
    }

    @Test
    void sixtyFourBitFieldsUseAllTheirBitsUnsigned() {
        byte[] strip = new byte[268];
        strip[28] = 9;
        put(strip, 44, 0x05, 0, 0, 0, 0x01, 0, 0, 0);
        assertEquals(4294967301L, ((Strip) AenRecord.copyOf(strip).arguments()).strip());

        byte[] count = new byte[268];
        count[28] = 3;
        put(count, 48, 0, 0, 0, 0, 0x01, 0, 0, 0);
        assertEquals(4294967296L, ((LdCount) AenRecord.copyOf(count).arguments()).count());

        put(count, 48, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
        LdCount max = (LdCount) AenRecord.copyOf(count).arguments();
        assertEquals("18446744073709551615", Long.toUnsignedString(max.count()));
        assertTrue(max.toString().contains("18446744073709551615"), max.toString());
    }

    @Test
    void thirtyTwoBitStatesWithTheTopBitSetStayTheirBits() {
        byte[] r = new byte[268];
        r[28] = 15;
        put(r, 48, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80);
        PdState s = (PdState) AenRecord.copyOf(r).arguments();
        assertEquals(-1, s.previousState());
        assertEquals(0x80000000L, Integer.toUnsignedLong(s.newState()));
    }

    @ParameterizedTest
    @CsvSource({"65535, 100.000000", "32768, 50.000763", "1, 0.001526", "0, 0.000000"})
    void progressPercentMatchesTheDump(int amount, String printed) {
        byte[] r = new byte[268];
        r[28] = 7;
        put(r, 48, amount & 0xFF, amount >> 8, 10, 0);
        Progress p = ((LdProgress) AenRecord.copyOf(r).arguments()).progress();
        assertEquals(printed, String.format("%f", p.percent()));
        assertEquals(10, p.elapsedSeconds());
    }

    @Test
    void textWithoutNulRunsIntoTheDescriptionAndStopsAtTheRecordEnd() {
        byte[] r = new byte[268];
        r[28] = 18;
        Arrays.fill(r, 44, 140, (byte) 'a');
        put(r, 140, 'd', 'e', 's', 'c', 0, 'z');
        assertEquals("a".repeat(96) + "desc", ((Text) AenRecord.copyOf(r).arguments()).text());
        assertEquals("desc", AenRecord.copyOf(r).description());

        Arrays.fill(r, 140, 268, (byte) 'b');
        AenRecord full = AenRecord.copyOf(r);
        assertEquals("a".repeat(96) + "b".repeat(128), ((Text) full.arguments()).text());
        assertEquals("b".repeat(128), full.description(), "a description without NUL is all 128 bytes");
    }

    @Test
    void textStopsAtItsNulAndKeepsHighBytes() {
        byte[] r = new byte[268];
        r[28] = 18;
        put(r, 44, 'E', 0xE9, '%', 's', 0, 'x');
        assertEquals("E\u00E9%s", ((Text) AenRecord.copyOf(r).arguments()).text());
    }

    @Test
    void shortArraysLeaveTheRestZeroAndLongOnesAreCut() {
        byte[] first100 = new byte[100];
        put(first100, 12, 5);
        put(first100, 28, 2);
        AenRecord a = AenRecord.copyOf(first100);
        assertEquals(5, a.sequenceNumber());
        assertEquals("", a.description());
        assertEquals(268, a.bytes().length);

        byte[] longer = new byte[300];
        Arrays.fill(longer, (byte) 'q');
        assertEquals(128, AenRecord.copyOf(longer).description().length());
    }

    @Test
    void theRecordIsACopyThatLaterEventsDoNotChange() {
        byte[] callbackArray = new byte[268];
        callbackArray[12] = 1;
        AenRecord first = AenRecord.copyOf(callbackArray);
        callbackArray[12] = 2;
        assertEquals(1, first.sequenceNumber());
    }
}
