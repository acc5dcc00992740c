package plugins.aen;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertTrue;

import e2e.BridgeTexts;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Random;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import plugins.aen.EventArguments.*;

/**
 * Holds the Java reader and writer of the argument area to the native dump, which
 * prints the argument lines from the bridge's layout table. Records of every argument
 * type, their areas zero, all ones or noise, go through aendump in one run; for each,
 * the dump must name the type as EventNames does and print, line by line, the values
 * that EventArguments decoded, and the record rebuilt from those arguments must dump
 * the same text.
 */
class EventArgumentsDumpTest {
    private static final String ALTERNATE_LINE = withoutLineEnd(BridgeTexts.DUMP_NO_LAYOUT);
    /** What the argument type's value line starts with. */
    private static final String TYPE_VALUE_LABEL = BridgeTexts.DUMP_ARGUMENT_TYPE_VALUE_FORMAT
            .substring(0, BridgeTexts.DUMP_ARGUMENT_TYPE_VALUE_FORMAT.indexOf('%'));
    private static final int[] TYPES_WITHOUT_LAYOUT = {0, 20, 255};

    @TempDir
    Path scratch;

    @Test
    void everyArgumentTypeDecodesAndRebuildsAsTheDumpReadsIt() throws Exception {
        List<byte[]> records = new ArrayList<>();
        for (int type = 1; type <= 19; type++) {
            records.addAll(recordsOfType(type));
        }
        for (int type : TYPES_WITHOUT_LAYOUT) {
            records.addAll(recordsOfType(type));
        }
        List<byte[]> rebuilt = new ArrayList<>();
        for (byte[] record : records) {
            rebuilt.add(rebuild(record));
        }
        List<byte[]> all = new ArrayList<>(records);
        all.addAll(rebuilt);
        List<String> dumps = Aendump.dumps(scratch, all);

        for (int i = 0; i < records.size(); i++) {
            AenRecord record = AenRecord.copyOf(records.get(i));
            String where = "type " + record.argumentType() + ", record " + i;
            List<String> lines = argumentLines(dumps.get(i), where);
            String name = EventNames.argumentType(record.argumentType());
            if (name == null) {
                assertInstanceOf(Unlisted.class, record.arguments(), where);
                assertEquals(List.of(ALTERNATE_LINE), lines, where);
            } else {
                assertEquals(record.argumentType(), record.arguments().type(), where);
                assertEquals(withoutLineEnd(String.format(BridgeTexts.DUMP_ARGUMENT_TYPE_FORMAT, name)), lines.get(0),
                        where);
                assertEquals(printedValues(record.arguments()), values(lines.subList(1, lines.size())), where);
            }
            assertEquals(dumps.get(i), dumps.get(records.size() + i), where + ", rebuilt from its arguments");
        }
    }

    /** Zero, all ones and noise in the argument area; type 18 gets letters instead. */
    private static List<byte[]> recordsOfType(int type) {
        List<byte[]> out = new ArrayList<>();
        Random random = new Random(type);
        if (type == 18) {
            for (int nulAt : new int[] {0, 1, 37, 95, 96}) {  // 96: none in the area
                byte[] area = new byte[EventArguments.AREA_LENGTH];
                for (int k = 0; k < area.length; k++) {
                    area[k] = (byte) (k == nulAt ? 0 : 'A' + random.nextInt(26));
                }
                out.add(record(type, area));
            }
            return out;
        }
        out.add(record(type, new byte[EventArguments.AREA_LENGTH]));
        byte[] ones = new byte[EventArguments.AREA_LENGTH];
        Arrays.fill(ones, (byte) 0xFF);
        out.add(record(type, ones));
        for (int i = 0; i < 6; i++) {
            byte[] noise = new byte[EventArguments.AREA_LENGTH];
            random.nextBytes(noise);
            out.add(record(type, noise));
        }
        return out;
    }

    private static byte[] record(int type, byte[] area) {
        byte[] r = new AenRecordBuilder().controllerId(0x01000002).sequenceNumber(type)
                .description("layout check").argumentType(type).build();
        System.arraycopy(area, 0, r, EventArguments.AREA_OFFSET, area.length);
        return r;
    }

    /**
     * The record with its argument area cleared and written again from the decoded
     * arguments. A type 18 text that runs on into the description is longer than the
     * area and stays as it was.
     */
    private static byte[] rebuild(byte[] original) {
        EventArguments arguments = AenRecord.copyOf(original).arguments();
        if (arguments instanceof Text text && text.text().length() > EventArguments.AREA_LENGTH) {
            return original.clone();
        }
        byte[] r = original.clone();
        Arrays.fill(r, EventArguments.AREA_OFFSET, EventArguments.AREA_OFFSET + EventArguments.AREA_LENGTH, (byte) 0);
        arguments.writeTo(ByteBuffer.wrap(r).order(ByteOrder.LITTLE_ENDIAN));
        return r;
    }

    /** The values the dump prints for the arguments, in its order; "" for a line with none. */
    private static List<String> printedValues(EventArguments a) {
        List<String> v = new ArrayList<>();
        if (a instanceof CdbSense x) {
            pd(v, x.pd());
            v.addAll(List.of(dec(x.cdbLength()), dec(x.senseLength()), "", ""));
        } else if (a instanceof Ld x) {
            ld(v, x.ld());
        } else if (a instanceof LdCount x) {
            ld(v, x.ld());
            v.add(Long.toUnsignedString(x.count()));
        } else if (a instanceof LdLba x) {
            ld(v, x.ld());
        } else if (a instanceof LdOwner x) {
            ld(v, x.ld());
            v.addAll(List.of(dec(x.previousOwner()), dec(x.newOwner())));
        } else if (a instanceof LdLbaPdLba x) {
            ld(v, x.ld());
            pd(v, x.pd());
        } else if (a instanceof LdProgress x) {
            ld(v, x.ld());
            progress(v, x.progress());
        } else if (a instanceof LdState x) {
            ld(v, x.ld());
            v.addAll(List.of(dec(x.previousState()), dec(x.newState())));
        } else if (a instanceof Strip x) {
            v.add(Long.toUnsignedString(x.strip()));
            ld(v, x.ld());
        } else if (a instanceof Pd x) {
            pd(v, x.pd());
        } else if (a instanceof PdError x) {
            pd(v, x.pd());
            v.add(dec(x.error()));
        } else if (a instanceof PdLba x) {
            pd(v, x.pd());
        } else if (a instanceof PdLbaLd x) {
            pd(v, x.pd());
            ld(v, x.ld());
        } else if (a instanceof PdProgress x) {
            pd(v, x.pd());
            progress(v, x.progress());
        } else if (a instanceof PdState x) {
            pd(v, x.pd());
            v.addAll(List.of(dec(x.previousState()), dec(x.newState())));
        } else if (a instanceof Pci x) {
            v.addAll(List.of(hex(x.vendorId()), hex(x.deviceId()), hex(x.subVendorId()), hex(x.subDeviceId())));
        } else if (a instanceof Rate x) {
            v.add(dec(x.rate()));
        } else if (a instanceof Text x) {
            v.add(x.text());
        } else if (a instanceof Time x) {
            v.addAll(List.of("", dec(x.secondsSincePowerOn())));  // the dump renders no clock text
        } else {
            throw new AssertionError("no printed form for " + a);
        }
        return v;
    }

    private static void ld(List<String> v, LdGroup ld) {
        v.addAll(List.of(dec(ld.targetId()), dec(ld.firmwareLdNumber())));
    }

    private static void pd(List<String> v, PdGroup pd) {
        v.addAll(List.of(hex(pd.deviceId()), dec(pd.enclosureIndex()), dec(pd.slotNumber())));
    }

    /** Six decimals of the exact double, rounded half to even, as the dump's "%f" does. */
    private static void progress(List<String> v, Progress p) {
        v.add(new BigDecimal(p.percent()).setScale(6, RoundingMode.HALF_EVEN).toPlainString());
        v.add(dec(p.elapsedSeconds()));
    }

    private static String dec(int value) {
        return Integer.toString(value);
    }

    private static String hex(int value) {
        return "0x" + Integer.toHexString(value).toUpperCase(Locale.ROOT);
    }

    /** The lines after the argument type's value line of one dump, without their line ends. */
    private static List<String> argumentLines(String dump, String where) {
        List<String> lines = Arrays.asList(dump.split("\n", -1));
        int typeValue = -1;
        for (int i = 0; i < lines.size(); i++) {
            if (lines.get(i).startsWith(TYPE_VALUE_LABEL)) {
                typeValue = i;
            }
        }
        assertTrue(typeValue >= 0, where + ": no argument type line in\n" + dump);
        return lines.subList(typeValue + 1, lines.size() - 1);  // the dump ends in a line end
    }

    /** Each field line's text after its label's " :" and the one blank after it. */
    private static List<String> values(List<String> fieldLines) {
        List<String> out = new ArrayList<>();
        for (String line : fieldLines) {
            int colon = line.indexOf(" :");
            String rest = colon < 0 ? line : line.substring(colon + 2);
            out.add(rest.startsWith(" ") ? rest.substring(1) : rest);
        }
        return out;
    }


    private static String withoutLineEnd(String text) {
        return text.substring(0, text.length() - 1);
    }
}
