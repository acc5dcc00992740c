package e2e;

import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Map;

/**
 * 268-byte event records with argument type 0, and the prints of their dump in
 * the order the bridge makes them (one list element per formatted print).
 */
final class EventRecords {
    static final int LENGTH = 268;
    private static final Map<Integer, String> LOCALES = Map.of(1, "LD event\n", 2, "PD event\n", 0xFFFF, "All\n");
    private static final Map<Integer, String> CLASSES = Map.of(0, "Information\n", 1, "Warning\n", 2, "Critical\n");

    private EventRecords() {
    }

    /** A record that carries an event; bytes the dump does not read hold a pattern. */
    static byte[] event(int controllerId, int registrationId, int sequence, int code, int locale, int eventClass,
            String description) {
        byte[] record = new byte[LENGTH];
        for (int i = 29; i < 140; i++) {
            record[i] = (byte) (i * 7 + sequence);
        }
        Packets.putU32(record, 4, controllerId);
        Packets.putU32(record, 8, registrationId);
        Packets.putU32(record, 12, sequence);
        Packets.putU32(record, 16, 0x5F00AA11);
        Packets.putU32(record, 20, code);
        record[24] = (byte) locale;
        record[25] = (byte) (locale >>> 8);
        record[27] = (byte) eventClass;
        record[28] = 0;
        byte[] text = description.getBytes(StandardCharsets.US_ASCII);
        System.arraycopy(text, 0, record, 140, text.length);
        return record;
    }

    /** A notification with a non-zero status: the dump prints the status alone. */
    static byte[] withStatus(int status, int sequence) {
        byte[] record = event(0x01000000, 3, sequence, 99, 1, 0, "not read");
        record[0] = (byte) status;
        record[1] = (byte) (status >>> 8);
        return record;
    }

    static List<String> dumpPrints(byte[] record) {
        int status = (record[0] & 0xFF) | (record[1] & 0xFF) << 8;
        if (status != 0) {
            return List.of(Texts.format("AENCallBack: status %X\n", status));
        }
        int locale = (record[24] & 0xFF) | (record[25] & 0xFF) << 8;
        String description = new String(record, 140, descriptionLength(record), StandardCharsets.US_ASCII);
        return List.of(
                Texts.format("Controller ID : %d\n", Packets.u32(record, 4)),
                Texts.format("Registration ID : %d\n", Packets.u32(record, 8)),
                Texts.format("Event Sequence Number : %d\n", Packets.u32(record, 12)),
                "Timestamp : \n",
                Texts.format("Event code : %d\n", Packets.u32(record, 20)),
                "Locale : ", LOCALES.get(locale),
                "Class : ", CLASSES.get((int) record[27]),
                "Description of the event : " + description + "\n",
                "Argument Type Value: 0\n",
                "Alternate argument access via byte : \n",
                "*".repeat(66) + "\n");
    }

    private static int descriptionLength(byte[] record) {
        int length = 0;
        while (length < 128 && record[140 + length] != 0) {
            length++;
        }
        return length;
    }
}
