package plugins.aen;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import e2e.BridgeTexts;
import java.util.Arrays;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import plugins.aen.EventArguments.*;

class AenRecordBuilderTest {

    @Test
    void writesTheFixedFieldsWhereTheRecordHasThem() {
        byte[] r = new AenRecordBuilder()
                .status(0x1F).controllerId(0x80000001).registrationId(3).sequenceNumber(0x01020304)
                .timeStamp(-1).eventCode(0x71).locale(0xFFFF).eventClass(-3).argumentType(200)
                .description("Rebuild started")
                .build();
        assertEquals(268, r.length);
        assertArrayEquals(new byte[] {0x1F, 0}, Arrays.copyOfRange(r, 0, 2));
        assertArrayEquals(new byte[] {1, 0, 0, (byte) 0x80}, Arrays.copyOfRange(r, 4, 8));
        assertArrayEquals(new byte[] {4, 3, 2, 1}, Arrays.copyOfRange(r, 12, 16));
        assertEquals((byte) 0xFF, r[24]);
        assertEquals((byte) 0xFF, r[25]);
        assertEquals((byte) 0xFD, r[27]);
        assertEquals((byte) 200, r[28]);
        assertEquals('R', r[140]);
        assertEquals(0, r[140 + "Rebuild started".length()]);
    }

    static Stream<EventArguments> oneOfEachType() {
        LdGroup ld = new LdGroup(0xFFFF, 0xFF);
        PdGroup pd = new PdGroup(0x8001, 0xFE, 0x80);
        Progress progress = new Progress(0xFFFF, 0x8000);
        return Stream.of(
            new CdbSense(pd, 16, 0xFF), new Ld(ld), new LdCount(ld, -1L), new LdLba(ld),
            new LdOwner(ld, -1, Integer.MIN_VALUE), new LdLbaPdLba(ld, pd), new LdProgress(ld, progress),
            new LdState(ld, 0x7FFFFFFF, -2), new Strip(Long.MIN_VALUE, ld), new Pd(pd), new PdError(pd, -5),
            new PdLba(pd), new PdLbaLd(pd, ld), new PdProgress(pd, progress), new PdState(pd, 3, -3),
            new Pci(0x1000, 0x0073, 0xFFFF, 0x8000), new Rate(-100), new Text("rebuild 50%s done"),
            new Time(0xDEADBEEF, 86400), new Unlisted(0, new byte[] {1, 2, 3}),
            new Unlisted(255, filled(96, 0x7E)));
    }

    private static byte[] filled(int length, int value) {
        byte[] out = new byte[length];
        Arrays.fill(out, (byte) value);
        return out;
    }

    /** The writer and the reader are coded apart; extreme values would show a wrong width or offset. */
    @ParameterizedTest
    @MethodSource("oneOfEachType")
    void everyArgumentTypeReadsBackAsWritten(EventArguments arguments) {
        byte[] r = new AenRecordBuilder().description("d").arguments(arguments).build();
        AenRecord read = AenRecord.copyOf(r);
        assertEquals(arguments.type(), read.argumentType());
        assertEquals(arguments, read.arguments());
        assertEquals("d", read.description(), "arguments stay inside their area");
    }

    @Test
    void newArgumentsClearTheAreaFirst() {
        byte[] r = new AenRecordBuilder()
                .arguments(new Text("x".repeat(96)))
                .arguments(new Ld(new LdGroup(1, 2)))
                .build();
        assertArrayEquals(new byte[96 - 3], Arrays.copyOfRange(r, 47, 140));
    }

    @Test
    void fullWidthTextsGetNoNul() {
        byte[] r = new AenRecordBuilder()
                .arguments(new Text("t".repeat(96))).description("u".repeat(128)).build();
        assertEquals('t', r[139]);
        assertEquals('u', r[267]);
        assertEquals("t".repeat(96) + "u".repeat(128), ((Text) AenRecord.copyOf(r).arguments()).text());
    }

    @Test
    void refusesValuesThatDoNotFitTheirFields() {
        AenRecordBuilder b = new AenRecordBuilder();
        assertThrows(IllegalArgumentException.class, () -> b.status(0x10000));
        assertThrows(IllegalArgumentException.class, () -> b.locale(-1));
        assertThrows(IllegalArgumentException.class, () -> b.eventClass(128));
        assertThrows(IllegalArgumentException.class, () -> b.argumentType(256));
        assertThrows(IllegalArgumentException.class, () -> b.description("x".repeat(129)));
        assertThrows(IllegalArgumentException.class, () -> b.arguments(new Text("x".repeat(97))));
        assertThrows(IllegalArgumentException.class, () -> new LdGroup(0x10000, 0));
        assertThrows(IllegalArgumentException.class, () -> new PdGroup(0, 256, 0));
        assertThrows(IllegalArgumentException.class, () -> new Progress(-1, 0));
        assertThrows(IllegalArgumentException.class, () -> new Unlisted(7, new byte[0]));
    }

    /** Equal when of one layout with equal fields; printed as "Layout[field=value, ...]". */
    @Test
    void argumentsAreValues() {
        PdGroup pd = new PdGroup(1, 2, 3);
        assertEquals(new CdbSense(pd, 4, 5), new CdbSense(new PdGroup(1, 2, 3), 4, 5));
        assertEquals(new CdbSense(pd, 4, 5).hashCode(), new CdbSense(new PdGroup(1, 2, 3), 4, 5).hashCode());
        assertNotEquals(new CdbSense(pd, 4, 5), new CdbSense(pd, 4, 6));
        assertNotEquals(new Ld(new LdGroup(1, 2)), new LdLba(new LdGroup(1, 2)), "same fields, other layout");
        assertEquals(new Unlisted(0, new byte[] {1}), new Unlisted(0, new byte[] {1, 0}), "the area is padded");
        assertNotEquals(new Unlisted(0, new byte[] {1}), new Unlisted(0, new byte[] {2}));
        assertEquals("CdbSense[pd=PD 0x1 (encl 2 slot 3), cdbLength=4, senseLength=5]",
                new CdbSense(pd, 4, 5).toString());
        assertEquals("Time[rtc=-1, secondsSincePowerOn=7]", new Time(-1, 7).toString());
    }

    @Test
    void toStringIsOneLineWithTheEvent() {
        String line = AenRecord.copyOf(new AenRecordBuilder()
                .controllerId(0x02000001).sequenceNumber(42).eventCode(0x71).locale(1).eventClass(-1)
                .arguments(new LdProgress(new LdGroup(3, 1), new Progress(32768, 10)))
                .description("Rebuild progress\non LD 3")
                .build()).toString();
        assertFalse(line.contains("\n"), line);
        for (String part : new String[] {"0x02000001", "seq 42", "code 113", BridgeTexts.EVENT_LOCALE_LD,
                BridgeTexts.EVENT_CLASS_PROGRESS, "LD 3", "50.000763%", "Rebuild progress"}) {
            assertTrue(line.contains(part), part + " missing in " + line);
        }

        String statusOnly = AenRecord.copyOf(new AenRecordBuilder().status(5).sequenceNumber(9).build()).toString();
        assertEquals("AenRecord[status 0x5]", statusOnly);
    }
}
