package plugins.aen;

import java.nio.ByteBuffer;

/**
 * A logical drive as an event names it: u16 target id, then u8 firmware LD number;
 * the group's fourth byte is unused.
 */
public record LdGroup(int targetId, int firmwareLdNumber) {
    public static final int LENGTH = 4;

    public LdGroup {
        Fields.checkRange("LD target id", targetId, 0, 0xFFFF);
        Fields.checkRange("firmware LD number", firmwareLdNumber, 0, 0xFF);
    }

    static LdGroup read(ByteBuffer record, int offset) {
        return new LdGroup(Fields.u16(record, offset), Fields.u8(record, offset + 2));
    }

    void write(ByteBuffer record, int offset) {
        record.putShort(offset, (short) targetId);
        record.put(offset + 2, (byte) firmwareLdNumber);
    }

    @Override
    public String toString() {
        return "LD " + targetId + " (fw " + firmwareLdNumber + ")";
    }
}
