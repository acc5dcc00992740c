package plugins.aen;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.util.Locale;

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

    /** A copy of length bytes from offset; the buffer's position is left alone. */
    static byte[] bytes(ByteBuffer record, int offset, int length) {
        byte[] copy = new byte[length];
        ByteBuffer view = record.duplicate();
        view.position(offset);
        view.get(copy);
        return copy;
    }

    /** Writes value at offset; the buffer's position is left alone. */
    static void putBytes(ByteBuffer record, int offset, byte[] value) {
        ByteBuffer view = record.duplicate();
        view.position(offset);
        view.put(value);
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
        return new String(bytes(record, offset, end - offset), StandardCharsets.ISO_8859_1);
    }

    /** Writes text as ISO-8859-1 bytes into a zeroed field; a text that fills it gets no NUL. */
    static void putText(ByteBuffer record, int offset, int fieldLength, String text, String what) {
        byte[] raw = text.getBytes(StandardCharsets.ISO_8859_1);
        if (raw.length > fieldLength) {
            throw new IllegalArgumentException(what + " has " + raw.length + " bytes, the field " + fieldLength);
        }
        putBytes(record, offset, new byte[fieldLength]);
        putBytes(record, offset, raw);
    }

    static void checkRange(String what, long value, long min, long max) {
        if (value < min || value > max) {
            throw new IllegalArgumentException(what + " " + value + " outside " + min + ".." + max);
        }
    }

    /** "0x" and the value in upper-case hexadecimal, as the dump shows it. */
    static String hex(int value) {
        return "0x" + Integer.toHexString(value).toUpperCase(Locale.ROOT);
    }
}
