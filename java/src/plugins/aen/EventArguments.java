package plugins.aen;

import java.nio.ByteBuffer;
import java.util.Arrays;

/**
 * The argument area of an event record (bytes 44..139), decoded by its argument type.
 * There is one record class per known type, 1 to 19, named after the type's name
 * (type 9, DQ_EVT_ARGS_STRIP, is {@link Strip}); types 0 and 20..255 have no layout
 * and decode as {@link Unlisted}, the raw area. All offsets are record offsets.
 *
 * <p>Unsigned fields: u8 and u16 values are plain non-negative ints. u32 values are
 * the field's 32 bits as an int, negative when the top bit is set, as the native dump
 * prints them; {@code Integer.toUnsignedLong} gives the unsigned value. u64 values are
 * the field's 64 bits as a long; {@code Long.toUnsignedString} and
 * {@code Long.compareUnsigned} treat them as unsigned.
 *
 * <p>Bytes that a type does not name are not part of its record class; every byte
 * stays available through {@link AenRecord#argumentArea()}.
 */
public sealed interface EventArguments {
    int AREA_OFFSET = 44;
    int AREA_LENGTH = 96;

    /** The argument type that selects this layout. */
    int type();

    /** Writes the fields into a record whose argument area is zero. */
    void writeTo(ByteBuffer record);

    /** DQ_EVT_ARGS_CDB_SENSE. The CDB and sense bytes themselves are not part of the layout. */
    record CdbSense(PdGroup pd, int cdbLength, int senseLength) implements EventArguments {
        public CdbSense {
            Fields.checkRange("CDB length", cdbLength, 0, 0xFF);
            Fields.checkRange("sense data length", senseLength, 0, 0xFF);
        }

        public int type() {
            return 1;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            r.put(48, (byte) cdbLength);
            r.put(49, (byte) senseLength);
        }
    }

    /** DQ_EVT_ARGS_LD. */
    record Ld(LdGroup ld) implements EventArguments {
        public int type() {
            return 2;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
        }
    }

    /** DQ_EVT_ARGS_LD_COUNT; count is a u64. */
    record LdCount(LdGroup ld, long count) implements EventArguments {
        public int type() {
            return 3;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            r.putLong(48, count);
        }

        @Override
        public String toString() {
            return "LdCount[" + ld + ", count=" + Long.toUnsignedString(count) + "]";
        }
    }

    /** DQ_EVT_ARGS_LD_LBA; the logical drive sits at 52. */
    record LdLba(LdGroup ld) implements EventArguments {
        public int type() {
            return 4;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 52);
        }
    }

    /** DQ_EVT_ARGS_LD_OWNER; owners are u32. */
    record LdOwner(LdGroup ld, int previousOwner, int newOwner) implements EventArguments {
        public int type() {
            return 5;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            r.putInt(48, previousOwner);
            r.putInt(52, newOwner);
        }
    }

    /** DQ_EVT_ARGS_LD_LBA_PD_LBA; logical drive at 60, physical device at 64. */
    record LdLbaPdLba(LdGroup ld, PdGroup pd) implements EventArguments {
        public int type() {
            return 6;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 60);
            pd.write(r, 64);
        }
    }

    /** DQ_EVT_ARGS_LD_PROG. */
    record LdProgress(LdGroup ld, Progress progress) implements EventArguments {
        public int type() {
            return 7;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            progress.write(r, 48);
        }
    }

    /** DQ_EVT_ARGS_LD_STATE; states are u32. */
    record LdState(LdGroup ld, int previousState, int newState) implements EventArguments {
        public int type() {
            return 8;
        }

        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            r.putInt(48, previousState);
            r.putInt(52, newState);
        }
    }

    /** DQ_EVT_ARGS_STRIP; strip is a u64 at 44, the logical drive at 52. */
    record Strip(long strip, LdGroup ld) implements EventArguments {
        public int type() {
            return 9;
        }

        public void writeTo(ByteBuffer r) {
            r.putLong(44, strip);
            ld.write(r, 52);
        }

        @Override
        public String toString() {
            return "Strip[strip=" + Long.toUnsignedString(strip) + ", " + ld + "]";
        }
    }

    /** DQ_EVT_ARGS_PD. */
    record Pd(PdGroup pd) implements EventArguments {
        public int type() {
            return 10;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
        }
    }

    /** DQ_EVT_ARGS_PD_ERR; error is a u32. */
    record PdError(PdGroup pd, int error) implements EventArguments {
        public int type() {
            return 11;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            r.putInt(48, error);
        }
    }

    /** DQ_EVT_ARGS_PD_LBA; the physical device sits at 52. */
    record PdLba(PdGroup pd) implements EventArguments {
        public int type() {
            return 12;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 52);
        }
    }

    /** DQ_EVT_ARGS_PD_LBA_LD; physical device at 52, logical drive at 56. */
    record PdLbaLd(PdGroup pd, LdGroup ld) implements EventArguments {
        public int type() {
            return 13;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 52);
            ld.write(r, 56);
        }
    }

    /** DQ_EVT_ARGS_PD_PROG. */
    record PdProgress(PdGroup pd, Progress progress) implements EventArguments {
        public int type() {
            return 14;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            progress.write(r, 48);
        }
    }

    /** DQ_EVT_ARGS_PD_STATE; states are u32. */
    record PdState(PdGroup pd, int previousState, int newState) implements EventArguments {
        public int type() {
            return 15;
        }

        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            r.putInt(48, previousState);
            r.putInt(52, newState);
        }
    }

    /** DQ_EVT_ARGS_PCI; four u16 ids at 44, 46, 48 and 50. */
    record Pci(int vendorId, int deviceId, int subVendorId, int subDeviceId) implements EventArguments {
        public Pci {
            Fields.checkRange("vendor id", vendorId, 0, 0xFFFF);
            Fields.checkRange("device id", deviceId, 0, 0xFFFF);
            Fields.checkRange("sub-vendor id", subVendorId, 0, 0xFFFF);
            Fields.checkRange("sub-device id", subDeviceId, 0, 0xFFFF);
        }

        public int type() {
            return 16;
        }

        public void writeTo(ByteBuffer r) {
            r.putShort(44, (short) vendorId);
            r.putShort(46, (short) deviceId);
            r.putShort(48, (short) subVendorId);
            r.putShort(50, (short) subDeviceId);
        }

        @Override
        public String toString() {
            return String.format("Pci[vendor 0x%X device 0x%X sub-vendor 0x%X sub-device 0x%X]",
                    vendorId, deviceId, subVendorId, subDeviceId);
        }
    }

    /** DQ_EVT_ARGS_RATE; rate is a u32. */
    record Rate(int rate) implements EventArguments {
        public int type() {
            return 17;
        }

        public void writeTo(ByteBuffer r) {
            r.putInt(44, rate);
        }
    }

    /**
     * DQ_EVT_ARGS_STR: the text at 44 up to its first NUL byte. A text with no NUL in
     * the 96-byte area runs on into the description, as the native dump prints it,
     * and ends at the end of the record at the latest. Writing takes at most 96 bytes
     * (ISO-8859-1); exactly 96 leave no NUL in the area.
     */
    record Text(String text) implements EventArguments {
        public int type() {
            return 18;
        }

        public void writeTo(ByteBuffer r) {
            Fields.putText(r, AREA_OFFSET, AREA_LENGTH, text, "argument text");
        }
    }

    /**
     * DQ_EVT_ARGS_TIME: a u32 real-time clock value at 44 (its form is the
     * controller's), and the u32 seconds since power-on at 48.
     */
    record Time(int rtc, int secondsSincePowerOn) implements EventArguments {
        public int type() {
            return 19;
        }

        public void writeTo(ByteBuffer r) {
            r.putInt(44, rtc);
            r.putInt(48, secondsSincePowerOn);
        }
    }

    /** Argument type 0 or 20..255: no layout, only the 96 raw bytes of the area. */
    record Unlisted(int type, byte[] area) implements EventArguments {
        public Unlisted {
            Fields.checkRange("unlisted argument type", type, 0, 0xFF);
            if (type >= 1 && type <= 19) {
                throw new IllegalArgumentException("argument type " + type + " has a layout of its own");
            }
            if (area.length > AREA_LENGTH) {
                throw new IllegalArgumentException("the argument area has " + AREA_LENGTH + " bytes");
            }
            area = Arrays.copyOf(area, AREA_LENGTH);
        }

        @Override
        public byte[] area() {
            return area.clone();
        }

        public void writeTo(ByteBuffer r) {
            r.put(AREA_OFFSET, area);
        }

        @Override
        public boolean equals(Object other) {
            return other instanceof Unlisted u && u.type == type && Arrays.equals(u.area, area);
        }

        @Override
        public int hashCode() {
            return 31 * type + Arrays.hashCode(area);
        }

        @Override
        public String toString() {
            return "Unlisted[type " + type + "]";
        }
    }

    /** Decodes the argument area of record for argument type (0..255). */
    static EventArguments decode(int type, ByteBuffer r) {
        return switch (type) {
            case 1 -> new CdbSense(PdGroup.read(r, 44), Fields.u8(r, 48), Fields.u8(r, 49));
            case 2 -> new Ld(LdGroup.read(r, 44));
            case 3 -> new LdCount(LdGroup.read(r, 44), r.getLong(48));
            case 4 -> new LdLba(LdGroup.read(r, 52));
            case 5 -> new LdOwner(LdGroup.read(r, 44), r.getInt(48), r.getInt(52));
            case 6 -> new LdLbaPdLba(LdGroup.read(r, 60), PdGroup.read(r, 64));
            case 7 -> new LdProgress(LdGroup.read(r, 44), Progress.read(r, 48));
            case 8 -> new LdState(LdGroup.read(r, 44), r.getInt(48), r.getInt(52));
            case 9 -> new Strip(r.getLong(44), LdGroup.read(r, 52));
            case 10 -> new Pd(PdGroup.read(r, 44));
            case 11 -> new PdError(PdGroup.read(r, 44), r.getInt(48));
            case 12 -> new PdLba(PdGroup.read(r, 52));
            case 13 -> new PdLbaLd(PdGroup.read(r, 52), LdGroup.read(r, 56));
            case 14 -> new PdProgress(PdGroup.read(r, 44), Progress.read(r, 48));
            case 15 -> new PdState(PdGroup.read(r, 44), r.getInt(48), r.getInt(52));
            case 16 -> new Pci(Fields.u16(r, 44), Fields.u16(r, 46), Fields.u16(r, 48), Fields.u16(r, 50));
            case 17 -> new Rate(r.getInt(44));
            case 18 -> new Text(Fields.text(r, AREA_OFFSET, r.limit()));
            case 19 -> new Time(r.getInt(44), r.getInt(48));
            default -> {
                byte[] area = new byte[AREA_LENGTH];
                r.get(AREA_OFFSET, area);
                yield new Unlisted(type, area);
            }
        };
    }
}
