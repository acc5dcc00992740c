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
    private static final Map<Integer, String> LOCALES = Map.of(
            1, BridgeTexts.EVENT_LOCALE_LD, 2, BridgeTexts.EVENT_LOCALE_PD, 0xFFFF, BridgeTexts.EVENT_LOCALE_ALL);
    private static final Map<Integer, String> CLASSES = Map.of(0, BridgeTexts.EVENT_CLASS_INFORMATION,
            1, BridgeTexts.EVENT_CLASS_WARNING, 2, BridgeTexts.EVENT_CLASS_CRITICAL);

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
            return List.of(Texts.format(BridgeTexts.DUMP_STATUS_FORMAT, status));
        }
        int locale = (record[24] & 0xFF) | (record[25] & 0xFF) << 8;
        String description = new String(record, 140, descriptionLength(record), StandardCharsets.US_ASCII);
        return List.of(
                Texts.format(BridgeTexts.DUMP_CONTROLLER_ID_FORMAT, Packets.u32(record, 4)),
                Texts.format(BridgeTexts.DUMP_REGISTRATION_ID_FORMAT, Packets.u32(record, 8)),
                Texts.format(BridgeTexts.DUMP_SEQUENCE_NUMBER_FORMAT, Packets.u32(record, 12)),
                BridgeTexts.DUMP_TIMESTAMP,
                Texts.format(BridgeTexts.DUMP_EVENT_CODE_FORMAT, Packets.u32(record, 20)),
                BridgeTexts.DUMP_LOCALE, LOCALES.get(locale) + "\n",
                BridgeTexts.DUMP_CLASS, CLASSES.get((int) record[27]) + "\n",
                Texts.format(BridgeTexts.DUMP_DESCRIPTION_FORMAT, description),
                Texts.format(BridgeTexts.DUMP_ARGUMENT_TYPE_VALUE_FORMAT, 0),
                BridgeTexts.DUMP_NO_LAYOUT,
                BridgeTexts.DUMP_END);
    }

    private static int descriptionLength(byte[] record) {
        int length = 0;
        while (length < 128 && record[140 + length] != 0) {
            length++;
        }
        return length;
    }
}
