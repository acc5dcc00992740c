package plugins.aen;

import java.nio.ByteBuffer;

/**
 * A logical drive as an event names it: u16 target id, then u8 firmware LD number;
 * the group's fourth byte is unused. An immutable value.
 */
public final class LdGroup {
    /** Bytes the group takes in a record. Value: {@value}. */
    public static final int LENGTH = 4;

    private final int targetId;
    private final int firmwareLdNumber;

    /**
     * @param targetId         the target id, 0..65535
     * @param firmwareLdNumber the firmware LD number, 0..255
     */
    public LdGroup(int targetId, int firmwareLdNumber) {
        Fields.checkRange("LD target id", targetId, 0, 0xFFFF);
        Fields.checkRange("firmware LD number", firmwareLdNumber, 0, 0xFF);
        this.targetId = targetId;
        this.firmwareLdNumber = firmwareLdNumber;
    }

    /** {@return the target id, 0..65535} */
    public int targetId() {
        return targetId;
    }

    /** {@return the firmware LD number, 0..255} */
    public int firmwareLdNumber() {
        return firmwareLdNumber;
    }

    static LdGroup read(ByteBuffer record, int offset) {
        return new LdGroup(Fields.u16(record, offset), Fields.u8(record, offset + 2));
    }

    void write(ByteBuffer record, int offset) {
        record.putShort(offset, (short) targetId);
        record.put(offset + 2, (byte) firmwareLdNumber);
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof LdGroup)) {
            return false;
        }
        LdGroup o = (LdGroup) other;
        return o.targetId == targetId && o.firmwareLdNumber == firmwareLdNumber;
    }

    @Override
    public int hashCode() {
        return 31 * targetId + firmwareLdNumber;
    }

    @Override
    public String toString() {
        return "LD " + targetId + " (fw " + firmwareLdNumber + ")";
    }
}
