package plugins.aen;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;

/** Little-endian field access on a record buffer, shared by the readers and the builder. */
final class Fields {
    private Fields() {
    }

    static int u8(ByteBuffer record, int offset) {
        return record.get(offset) & 0xFF;
    }

    static int u16(ByteBuffer record, int offset) {
        return record.getShort(offset) & 0xFFFF;
    }

    /**
     * Text from offset up to the first NUL byte or limit, whichever comes first.
     * Bytes map one to one onto characters (ISO-8859-1), so no byte is lost or merged.
     */
    static String text(ByteBuffer record, int offset, int limit) {
        int end = offset;
        while (end < limit && record.get(end) != 0) {
            end++;
        }
        byte[] raw = new byte[end - offset];
        record.get(offset, raw);
        return new String(raw, StandardCharsets.ISO_8859_1);
    }

    /** Writes text as ISO-8859-1 bytes into a zeroed field; a text that fills it gets no NUL. */
    static void putText(ByteBuffer record, int offset, int fieldLength, String text, String what) {
        byte[] raw = text.getBytes(StandardCharsets.ISO_8859_1);
        if (raw.length > fieldLength) {
            throw new IllegalArgumentException(what + " has " + raw.length + " bytes, the field " + fieldLength);
        }
        record.put(offset, new byte[fieldLength]);
        record.put(offset, raw);
    }

    static void checkRange(String what, long value, long min, long max) {
        if (value < min || value > max) {
            throw new IllegalArgumentException(what + " " + value + " outside " + min + ".." + max);
        }
    }
}
