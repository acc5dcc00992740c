package plugins.aen;

import java.nio.ByteBuffer;

/** A physical device as an event names it: u16 device id, u8 enclosure index, u8 slot number. */
public record PdGroup(int deviceId, int enclosureIndex, int slotNumber) {
    public static final int LENGTH = 4;

    public PdGroup {
        Fields.checkRange("PD device id", deviceId, 0, 0xFFFF);
        Fields.checkRange("enclosure index", enclosureIndex, 0, 0xFF);
        Fields.checkRange("slot number", slotNumber, 0, 0xFF);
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
    public String toString() {
        return String.format("PD 0x%X (encl %d slot %d)", deviceId, enclosureIndex, slotNumber);
    }
}
