package plugins.aen;

import java.nio.ByteBuffer;
import java.util.Arrays;

/**
 * The argument area of an event record (bytes 44..139), decoded by its argument type.
 * There is one class per known type, 1 to 19, named after the type's name (type 9,
 * DQ_EVT_ARGS_STRIP, is {@link Strip}); types 0 and 20..255 have no layout and decode
 * as {@link Unlisted}, the raw area. All offsets are record offsets.
 *
 * <p>The classes are immutable values: two arguments are equal when they are of the
 * same class with equal fields, and {@code toString} names the class and its fields.
 * Only the classes nested here extend this one, so a chain of {@code instanceof}
 * tests over them is complete.
 *
 * <p>Unsigned fields: u8 and u16 values are plain non-negative ints. u32 values are
 * the field's 32 bits as an int, negative when the top bit is set, as the native dump
 * prints them; {@code Integer.toUnsignedLong} gives the unsigned value. u64 values are
 * the field's 64 bits as a long; {@code Long.toUnsignedString} and
 * {@code Long.compareUnsigned} treat them as unsigned.
 *
 * <p>Bytes that a type does not name are not part of its class; every byte stays
 * available through {@link AenRecord#argumentArea()}.
 */
public abstract class EventArguments {
    /** Record offset of the argument area. Value: {@value}. */
    public static final int AREA_OFFSET = 44;
    /** Length of the argument area in bytes. Value: {@value}. */
    public static final int AREA_LENGTH = 96;

    /** Only the layouts below extend this class. */
    EventArguments() {
    }

    /**
     * The argument type that selects this layout.
     *
     * @return the type, 0..255
     */
    public abstract int type();

    /**
     * Writes the fields at their record offsets into a record whose argument area is zero.
     *
     * @param record the 268-byte record, little-endian
     */
    public abstract void writeTo(ByteBuffer record);

    /** The fields as alternating names and values, in the order of the constructor. */
    abstract Object[] fields();

    @Override
    public final boolean equals(Object other) {
        return other != null && other.getClass() == getClass()
                && Arrays.deepEquals(fields(), ((EventArguments) other).fields());
    }

    @Override
    public final int hashCode() {
        return 31 * type() + Arrays.deepHashCode(fields());
    }

    @Override
    public String toString() {
        return Fields.describe(getClass().getSimpleName(), fields());
    }

    /** DQ_EVT_ARGS_CDB_SENSE. The CDB and sense bytes themselves are not part of the layout. */
    public static final class CdbSense extends EventArguments {
        private final PdGroup pd;
        private final int cdbLength;
        private final int senseLength;

        /**
         * @param pd          the physical device, at 44
         * @param cdbLength   u8 at 48
         * @param senseLength u8 at 49
         */
        public CdbSense(PdGroup pd, int cdbLength, int senseLength) {
            Fields.checkRange("CDB length", cdbLength, 0, 0xFF);
            Fields.checkRange("sense data length", senseLength, 0, 0xFF);
            this.pd = pd;
            this.cdbLength = cdbLength;
            this.senseLength = senseLength;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        /** {@return the CDB length, 0..255} */
        public int cdbLength() {
            return cdbLength;
        }

        /** {@return the sense data length, 0..255} */
        public int senseLength() {
            return senseLength;
        }

        @Override
        public int type() {
            return 1;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            r.put(48, (byte) cdbLength);
            r.put(49, (byte) senseLength);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd, "cdbLength", cdbLength, "senseLength", senseLength};
        }
    }

    /** DQ_EVT_ARGS_LD. */
    public static final class Ld extends EventArguments {
        private final LdGroup ld;

        /** @param ld the logical drive, at 44 */
        public Ld(LdGroup ld) {
            this.ld = ld;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        @Override
        public int type() {
            return 2;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld};
        }
    }

    /** DQ_EVT_ARGS_LD_COUNT; count is a u64. */
    public static final class LdCount extends EventArguments {
        private final LdGroup ld;
        private final long count;

        /**
         * @param ld    the logical drive, at 44
         * @param count u64 at 48
         */
        public LdCount(LdGroup ld, long count) {
            this.ld = ld;
            this.count = count;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        /** {@return the count's 64 bits} */
        public long count() {
            return count;
        }

        @Override
        public int type() {
            return 3;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            r.putLong(48, count);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld, "count", count};
        }

        @Override
        public String toString() {
            return "LdCount[" + ld + ", count=" + Long.toUnsignedString(count) + "]";
        }
    }

    /** DQ_EVT_ARGS_LD_LBA; the logical drive sits at 52. */
    public static final class LdLba extends EventArguments {
        private final LdGroup ld;

        /** @param ld the logical drive, at 52 */
        public LdLba(LdGroup ld) {
            this.ld = ld;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        @Override
        public int type() {
            return 4;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 52);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld};
        }
    }

    /** DQ_EVT_ARGS_LD_OWNER; owners are u32. */
    public static final class LdOwner extends EventArguments {
        private final LdGroup ld;
        private final int previousOwner;
        private final int newOwner;

        /**
         * @param ld            the logical drive, at 44
         * @param previousOwner u32 at 48
         * @param newOwner      u32 at 52
         */
        public LdOwner(LdGroup ld, int previousOwner, int newOwner) {
            this.ld = ld;
            this.previousOwner = previousOwner;
            this.newOwner = newOwner;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        /** {@return the previous owner's 32 bits} */
        public int previousOwner() {
            return previousOwner;
        }

        /** {@return the new owner's 32 bits} */
        public int newOwner() {
            return newOwner;
        }

        @Override
        public int type() {
            return 5;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            r.putInt(48, previousOwner);
            r.putInt(52, newOwner);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld, "previousOwner", previousOwner, "newOwner", newOwner};
        }
    }

    /** DQ_EVT_ARGS_LD_LBA_PD_LBA; logical drive at 60, physical device at 64. */
    public static final class LdLbaPdLba extends EventArguments {
        private final LdGroup ld;
        private final PdGroup pd;

        /**
         * @param ld the logical drive, at 60
         * @param pd the physical device, at 64
         */
        public LdLbaPdLba(LdGroup ld, PdGroup pd) {
            this.ld = ld;
            this.pd = pd;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        @Override
        public int type() {
            return 6;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 60);
            pd.write(r, 64);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld, "pd", pd};
        }
    }

    /** DQ_EVT_ARGS_LD_PROG. */
    public static final class LdProgress extends EventArguments {
        private final LdGroup ld;
        private final Progress progress;

        /**
         * @param ld       the logical drive, at 44
         * @param progress the progress, at 48
         */
        public LdProgress(LdGroup ld, Progress progress) {
            this.ld = ld;
            this.progress = progress;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        /** {@return the progress} */
        public Progress progress() {
            return progress;
        }

        @Override
        public int type() {
            return 7;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            progress.write(r, 48);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld, "progress", progress};
        }
    }

    /** DQ_EVT_ARGS_LD_STATE; states are u32. */
    public static final class LdState extends EventArguments {
        private final LdGroup ld;
        private final int previousState;
        private final int newState;

        /**
         * @param ld            the logical drive, at 44
         * @param previousState u32 at 48
         * @param newState      u32 at 52
         */
        public LdState(LdGroup ld, int previousState, int newState) {
            this.ld = ld;
            this.previousState = previousState;
            this.newState = newState;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        /** {@return the previous state's 32 bits} */
        public int previousState() {
            return previousState;
        }

        /** {@return the new state's 32 bits} */
        public int newState() {
            return newState;
        }

        @Override
        public int type() {
            return 8;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            ld.write(r, 44);
            r.putInt(48, previousState);
            r.putInt(52, newState);
        }

        @Override
        Object[] fields() {
            return new Object[] {"ld", ld, "previousState", previousState, "newState", newState};
        }
    }

    /** DQ_EVT_ARGS_STRIP; strip is a u64 at 44, the logical drive at 52. */
    public static final class Strip extends EventArguments {
        private final long strip;
        private final LdGroup ld;

        /**
         * @param strip u64 at 44
         * @param ld    the logical drive, at 52
         */
        public Strip(long strip, LdGroup ld) {
            this.strip = strip;
            this.ld = ld;
        }

        /** {@return the strip's 64 bits} */
        public long strip() {
            return strip;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        @Override
        public int type() {
            return 9;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            r.putLong(44, strip);
            ld.write(r, 52);
        }

        @Override
        Object[] fields() {
            return new Object[] {"strip", strip, "ld", ld};
        }

        @Override
        public String toString() {
            return "Strip[strip=" + Long.toUnsignedString(strip) + ", " + ld + "]";
        }
    }

    /** DQ_EVT_ARGS_PD. */
    public static final class Pd extends EventArguments {
        private final PdGroup pd;

        /** @param pd the physical device, at 44 */
        public Pd(PdGroup pd) {
            this.pd = pd;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        @Override
        public int type() {
            return 10;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd};
        }
    }

    /** DQ_EVT_ARGS_PD_ERR; error is a u32. */
    public static final class PdError extends EventArguments {
        private final PdGroup pd;
        private final int error;

        /**
         * @param pd    the physical device, at 44
         * @param error u32 at 48
         */
        public PdError(PdGroup pd, int error) {
            this.pd = pd;
            this.error = error;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        /** {@return the error's 32 bits} */
        public int error() {
            return error;
        }

        @Override
        public int type() {
            return 11;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            r.putInt(48, error);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd, "error", error};
        }
    }

    /** DQ_EVT_ARGS_PD_LBA; the physical device sits at 52. */
    public static final class PdLba extends EventArguments {
        private final PdGroup pd;

        /** @param pd the physical device, at 52 */
        public PdLba(PdGroup pd) {
            this.pd = pd;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        @Override
        public int type() {
            return 12;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 52);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd};
        }
    }

    /** DQ_EVT_ARGS_PD_LBA_LD; physical device at 52, logical drive at 56. */
    public static final class PdLbaLd extends EventArguments {
        private final PdGroup pd;
        private final LdGroup ld;

        /**
         * @param pd the physical device, at 52
         * @param ld the logical drive, at 56
         */
        public PdLbaLd(PdGroup pd, LdGroup ld) {
            this.pd = pd;
            this.ld = ld;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        /** {@return the logical drive} */
        public LdGroup ld() {
            return ld;
        }

        @Override
        public int type() {
            return 13;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 52);
            ld.write(r, 56);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd, "ld", ld};
        }
    }

    /** DQ_EVT_ARGS_PD_PROG. */
    public static final class PdProgress extends EventArguments {
        private final PdGroup pd;
        private final Progress progress;

        /**
         * @param pd       the physical device, at 44
         * @param progress the progress, at 48
         */
        public PdProgress(PdGroup pd, Progress progress) {
            this.pd = pd;
            this.progress = progress;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        /** {@return the progress} */
        public Progress progress() {
            return progress;
        }

        @Override
        public int type() {
            return 14;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            progress.write(r, 48);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd, "progress", progress};
        }
    }

    /** DQ_EVT_ARGS_PD_STATE; states are u32. */
    public static final class PdState extends EventArguments {
        private final PdGroup pd;
        private final int previousState;
        private final int newState;

        /**
         * @param pd            the physical device, at 44
         * @param previousState u32 at 48
         * @param newState      u32 at 52
         */
        public PdState(PdGroup pd, int previousState, int newState) {
            this.pd = pd;
            this.previousState = previousState;
            this.newState = newState;
        }

        /** {@return the physical device} */
        public PdGroup pd() {
            return pd;
        }

        /** {@return the previous state's 32 bits} */
        public int previousState() {
            return previousState;
        }

        /** {@return the new state's 32 bits} */
        public int newState() {
            return newState;
        }

        @Override
        public int type() {
            return 15;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            pd.write(r, 44);
            r.putInt(48, previousState);
            r.putInt(52, newState);
        }

        @Override
        Object[] fields() {
            return new Object[] {"pd", pd, "previousState", previousState, "newState", newState};
        }
    }

    /** DQ_EVT_ARGS_PCI; four u16 ids at 44, 46, 48 and 50. */
    public static final class Pci extends EventArguments {
        private final int vendorId;
        private final int deviceId;
        private final int subVendorId;
        private final int subDeviceId;

        /**
         * @param vendorId    u16 at 44
         * @param deviceId    u16 at 46
         * @param subVendorId u16 at 48
         * @param subDeviceId u16 at 50
         */
        public Pci(int vendorId, int deviceId, int subVendorId, int subDeviceId) {
            Fields.checkRange("vendor id", vendorId, 0, 0xFFFF);
            Fields.checkRange("device id", deviceId, 0, 0xFFFF);
            Fields.checkRange("sub-vendor id", subVendorId, 0, 0xFFFF);
            Fields.checkRange("sub-device id", subDeviceId, 0, 0xFFFF);
            this.vendorId = vendorId;
            this.deviceId = deviceId;
            this.subVendorId = subVendorId;
            this.subDeviceId = subDeviceId;
        }

        /** {@return the vendor id, 0..65535} */
        public int vendorId() {
            return vendorId;
        }

        /** {@return the device id, 0..65535} */
        public int deviceId() {
            return deviceId;
        }

        /** {@return the sub-vendor id, 0..65535} */
        public int subVendorId() {
            return subVendorId;
        }

        /** {@return the sub-device id, 0..65535} */
        public int subDeviceId() {
            return subDeviceId;
        }

        @Override
        public int type() {
            return 16;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            r.putShort(44, (short) vendorId);
            r.putShort(46, (short) deviceId);
            r.putShort(48, (short) subVendorId);
            r.putShort(50, (short) subDeviceId);
        }

        @Override
        Object[] fields() {
            return new Object[] {"vendorId", vendorId, "deviceId", deviceId, "subVendorId", subVendorId,
                "subDeviceId", subDeviceId};
        }

        @Override
        public String toString() {
            return String.format("Pci[vendor 0x%X device 0x%X sub-vendor 0x%X sub-device 0x%X]",
                    vendorId, deviceId, subVendorId, subDeviceId);
        }
    }

    /** DQ_EVT_ARGS_RATE; rate is a u32. */
    public static final class Rate extends EventArguments {
        private final int rate;

        /** @param rate u32 at 44 */
        public Rate(int rate) {
            this.rate = rate;
        }

        /** {@return the rate's 32 bits} */
        public int rate() {
            return rate;
        }

        @Override
        public int type() {
            return 17;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            r.putInt(44, rate);
        }

        @Override
        Object[] fields() {
            return new Object[] {"rate", rate};
        }
    }

    /**
     * DQ_EVT_ARGS_STR: the text at 44 up to its first NUL byte. A text with no NUL in
     * the 96-byte area runs on into the description, as the native dump prints it,
     * and ends at the end of the record at the latest. Writing takes at most 96 bytes
     * (ISO-8859-1); exactly 96 leave no NUL in the area.
     */
    public static final class Text extends EventArguments {
        private final String text;

        /** @param text the text, one byte per character (ISO-8859-1) */
        public Text(String text) {
            this.text = text;
        }

        /** {@return the text} */
        public String text() {
            return text;
        }

        @Override
        public int type() {
            return 18;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            Fields.putText(r, AREA_OFFSET, AREA_LENGTH, text, "argument text");
        }

        @Override
        Object[] fields() {
            return new Object[] {"text", text};
        }
    }

    /**
     * DQ_EVT_ARGS_TIME: a u32 real-time clock value at 44 (its form is the
     * controller's), and the u32 seconds since power-on at 48.
     */
    public static final class Time extends EventArguments {
        private final int rtc;
        private final int secondsSincePowerOn;

        /**
         * @param rtc                 u32 at 44
         * @param secondsSincePowerOn u32 at 48
         */
        public Time(int rtc, int secondsSincePowerOn) {
            this.rtc = rtc;
            this.secondsSincePowerOn = secondsSincePowerOn;
        }

        /** {@return the real-time clock value's 32 bits} */
        public int rtc() {
            return rtc;
        }

        /** {@return the seconds since power-on, 32 bits} */
        public int secondsSincePowerOn() {
            return secondsSincePowerOn;
        }

        @Override
        public int type() {
            return 19;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            r.putInt(44, rtc);
            r.putInt(48, secondsSincePowerOn);
        }

        @Override
        Object[] fields() {
            return new Object[] {"rtc", rtc, "secondsSincePowerOn", secondsSincePowerOn};
        }
    }

    /** Argument type 0 or 20..255: no layout, only the 96 raw bytes of the area. */
    public static final class Unlisted extends EventArguments {
        private final int type;
        private final byte[] area;

        /**
         * @param type the argument type: 0 or 20..255
         * @param area at most 96 bytes; a shorter array is padded with zeros
         */
        public Unlisted(int type, byte[] area) {
            Fields.checkRange("unlisted argument type", type, 0, 0xFF);
            if (type >= 1 && type <= 19) {
                throw new IllegalArgumentException("argument type " + type + " has a layout of its own");
            }
            if (area.length > AREA_LENGTH) {
                throw new IllegalArgumentException("the argument area has " + AREA_LENGTH + " bytes");
            }
            this.type = type;
            this.area = Arrays.copyOf(area, AREA_LENGTH);
        }

        /** {@return a copy of the 96 bytes} */
        public byte[] area() {
            return area.clone();
        }

        @Override
        public int type() {
            return type;
        }

        @Override
        public void writeTo(ByteBuffer r) {
            Fields.putBytes(r, AREA_OFFSET, area);
        }

        @Override
        Object[] fields() {
            return new Object[] {"type", type, "area", area};
        }

        @Override
        public String toString() {
            return "Unlisted[type " + type + "]";
        }
    }

    /** Decodes the argument area of record for argument type (0..255). */
    static EventArguments decode(int type, ByteBuffer r) {
        switch (type) {
            case 1: return new CdbSense(PdGroup.read(r, 44), Fields.u8(r, 48), Fields.u8(r, 49));
            case 2: return new Ld(LdGroup.read(r, 44));
            case 3: return new LdCount(LdGroup.read(r, 44), r.getLong(48));
            case 4: return new LdLba(LdGroup.read(r, 52));
            case 5: return new LdOwner(LdGroup.read(r, 44), r.getInt(48), r.getInt(52));
            case 6: return new LdLbaPdLba(LdGroup.read(r, 60), PdGroup.read(r, 64));
            case 7: return new LdProgress(LdGroup.read(r, 44), Progress.read(r, 48));
            case 8: return new LdState(LdGroup.read(r, 44), r.getInt(48), r.getInt(52));
            case 9: return new Strip(r.getLong(44), LdGroup.read(r, 52));
            case 10: return new Pd(PdGroup.read(r, 44));
            case 11: return new PdError(PdGroup.read(r, 44), r.getInt(48));
            case 12: return new PdLba(PdGroup.read(r, 52));
            case 13: return new PdLbaLd(PdGroup.read(r, 52), LdGroup.read(r, 56));
            case 14: return new PdProgress(PdGroup.read(r, 44), Progress.read(r, 48));
            case 15: return new PdState(PdGroup.read(r, 44), r.getInt(48), r.getInt(52));
            case 16: return new Pci(Fields.u16(r, 44), Fields.u16(r, 46), Fields.u16(r, 48), Fields.u16(r, 50));
            case 17: return new Rate(r.getInt(44));
            case 18: return new Text(Fields.text(r, AREA_OFFSET, r.limit()));
            case 19: return new Time(r.getInt(44), r.getInt(48));
            default: return new Unlisted(type, Fields.bytes(r, AREA_OFFSET, AREA_LENGTH));
        }
    }
}
