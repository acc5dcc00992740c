package plugins.aen;

import java.nio.ByteBuffer;

/**
 * A physical device as an event names it: u16 device id, u8 enclosure index, u8 slot
 * number. An immutable value.
 */
public final class PdGroup {
    /** Bytes the group takes in a record. Value: {@value}. */
    public static final int LENGTH = 4;

    private final int deviceId;
    private final int enclosureIndex;
    private final int slotNumber;

    /**
     * @param deviceId       the device id, 0..65535
     * @param enclosureIndex the enclosure index, 0..255
     * @param slotNumber     the slot number, 0..255
     */
    public PdGroup(int deviceId, int enclosureIndex, int slotNumber) {
        Fields.checkRange("PD device id", deviceId, 0, 0xFFFF);
        Fields.checkRange("enclosure index", enclosureIndex, 0, 0xFF);
        Fields.checkRange("slot number", slotNumber, 0, 0xFF);
        this.deviceId = deviceId;
        this.enclosureIndex = enclosureIndex;
        this.slotNumber = slotNumber;
    }

    /** {@return the device id, 0..65535} */
    public int deviceId() {
        return deviceId;
    }

    /** {@return the enclosure index, 0..255} */
    public int enclosureIndex() {
        return enclosureIndex;
    }

    /** {@return the slot number, 0..255} */
    public int slotNumber() {
        return slotNumber;
    }

    static PdGroup read(ByteBuffer record, int offset) {
        return new PdGroup(Fields.u16(record, offset), Fields.u8(record, offset + 2), Fields.u8(record, offset + 3));
    }

    void write(ByteBuffer record, int offset) {
        record.putShort(offset, (short) deviceId);
        record.put(offset + 2, (byte) enclosureIndex);
        record.put(offset + 3, (byte) slotNumber);
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof PdGroup)) {
            return false;
        }
        PdGroup o = (PdGroup) other;
        return o.deviceId == deviceId && o.enclosureIndex == enclosureIndex && o.slotNumber == slotNumber;
    }

    @Override
    public int hashCode() {
        return (31 * deviceId + enclosureIndex) * 31 + slotNumber;
    }

    @Override
    public String toString() {
        return String.format("PD 0x%X (encl %d slot %d)", deviceId, enclosureIndex, slotNumber);
    }
}
