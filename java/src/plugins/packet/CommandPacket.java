package plugins.packet;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * A command packet for processNativeCommand, read and written in place.
 *
 * <p>Layout, little-endian: status word (bytes 0..3, written by the bridge after the
 * library call), the 36-byte command block (4..39), four spare bytes (40..43) that
 * the bridge never touches, and the data area (from 44 to the end of the array).
 * This class wraps the array without copying it, because the bridge and the library
 * write the status, the reply and the completed addresses into that same array;
 * {@link #bytes()} is what goes to processNativeCommand.
 *
 * <p>Setters do not check the bridge's limits (a test may want a packet the bridge
 * refuses); the factory methods build packets that meet them. Accessors that take a
 * data offset throw IndexOutOfBoundsException for a range outside the data area.
 * A packet is not thread-safe, and one array must not be in two calls at once.
 */
public final class CommandPacket {
    // The frame (a u32 status word, four spare bytes) is the packet's own; the
    // block inside it is the controller-library contract's.
    /** The status word, written by the bridge after the library call. Value: {@value}. */
    public static final int STATUS_OFFSET = 0;
    /** The command block that the library receives. Value: {@value}. */
    public static final int BLOCK_OFFSET = STATUS_OFFSET + 4;
    /** Length of the command block in bytes. Value: {@value}. */
    public static final int BLOCK_LENGTH = Contract.QV_LIB_COMMAND_SIZE;
    /** u8 cmdType. Value: {@value}. */
    public static final int CMD_TYPE_OFFSET = BLOCK_OFFSET + Contract.QV_LIB_COMMAND_CMD_TYPE;
    /** u8 cmd. Value: {@value}. */
    public static final int CMD_OFFSET = BLOCK_OFFSET + Contract.QV_LIB_COMMAND_CMD;
    /** u32 ctrlId; its top byte picks the library. Value: {@value}. */
    public static final int CTRL_ID_OFFSET = BLOCK_OFFSET + Contract.QV_LIB_COMMAND_CTRL_ID;
    /** u32 cmdParam. Value: {@value}. */
    public static final int CMD_PARAM_OFFSET = BLOCK_OFFSET + Contract.QV_LIB_COMMAND_CMD_PARAM;
    /** u32 dataSize. Value: {@value}. */
    public static final int DATA_SIZE_OFFSET = BLOCK_OFFSET + Contract.QV_LIB_COMMAND_DATA_SIZE;
    /** u32 pData, completed by the bridge. Value: {@value}. */
    public static final int P_DATA_OFFSET = BLOCK_OFFSET + Contract.QV_LIB_COMMAND_P_DATA;
    /** Four spare bytes that the bridge never touches. Value: {@value}. */
    public static final int SPARE_OFFSET = BLOCK_OFFSET + BLOCK_LENGTH;
    /** Length of the spare field in bytes. Value: {@value}. */
    public static final int SPARE_LENGTH = 4;
    /** Start of the data area, and the smallest packet the bridge accepts. Value: {@value}. */
    public static final int DATA_OFFSET = SPARE_OFFSET + SPARE_LENGTH;

    /** Top byte of a controller id that selects the second-generation library. Value: {@value}. */
    public static final int LIB_TYPE_IR2 = Contract.QV_LIB_TYPE_IR2;

    private final byte[] bytes;
    private final ByteBuffer le;

    private CommandPacket(byte[] bytes) {
        this.bytes = bytes;
        this.le = ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN);
    }

    /**
     * Wraps an existing packet (for instance one that came back from the bridge).
     *
     * @param packet at least 44 bytes; not copied
     * @return the packet
     */
    public static CommandPacket wrap(byte[] packet) {
        if (packet == null || packet.length < DATA_OFFSET) {
            throw new IllegalArgumentException("a command packet has at least " + DATA_OFFSET + " bytes");
        }
        return new CommandPacket(packet);
    }

    /**
     * A zeroed packet with a data area of dataLength bytes; dataSize is dataLength.
     *
     * @param cmdType    the command type, 0..255
     * @param cmd        the command, 0..255
     * @param ctrlId     the controller id
     * @param dataLength the data area's length, 0 or more
     * @return the packet
     */
    public static CommandPacket create(int cmdType, int cmd, int ctrlId, int dataLength) {
        if (dataLength < 0) {
            throw new IllegalArgumentException("negative data length " + dataLength);
        }
        return new CommandPacket(new byte[DATA_OFFSET + dataLength])
                .cmdType(cmdType).cmd(cmd).ctrlId(ctrlId).dataSize(dataLength);
    }

    /**
     * A packet whose data area is a copy of data; dataSize is data.length.
     *
     * @param cmdType the command type, 0..255
     * @param cmd     the command, 0..255
     * @param ctrlId  the controller id
     * @param data    the data area's content
     * @return the packet
     */
    public static CommandPacket create(int cmdType, int cmd, int ctrlId, byte[] data) {
        return create(cmdType, cmd, ctrlId, data.length).putData(0, data);
    }

    /**
     * The controller id of a controller within the library chosen by libType.
     *
     * @param libType the top byte, 0..255: {@link #LIB_TYPE_IR2} for the second generation
     * @param number  the controller's number within its library, 0..0xFFFFFF
     * @return the controller id
     */
    public static int controllerId(int libType, int number) {
        checkRange("libType", libType, 0, 0xFF);
        checkRange("controller number", number, 0, 0xFFFFFF);
        return libType << 24 | number;
    }

    /**
     * @param ctrlId a controller id
     * @return its top byte, 0..255: 2 chooses the second-generation library
     */
    public static int libType(int ctrlId) {
        return ctrlId >>> 24;
    }

    /** {@return the packet itself, not a copy: hand this to processNativeCommand} */
    public byte[] bytes() {
        return bytes;
    }

    /** {@return the packet's length in bytes} */
    public int length() {
        return bytes.length;
    }

    /** {@return the length of the data area: the array length less 44} */
    public int dataLength() {
        return bytes.length - DATA_OFFSET;
    }

    /** {@return the library's status (signed), or 0 when the addressed library is not loaded} */
    public int status() {
        return le.getInt(STATUS_OFFSET);
    }

    /** {@return cmdType, 0..255} */
    public int cmdType() {
        return bytes[CMD_TYPE_OFFSET] & 0xFF;
    }

    /**
     * @param value cmdType, 0..255
     * @return this packet
     */
    public CommandPacket cmdType(int value) {
        checkRange("cmdType", value, 0, 0xFF);
        bytes[CMD_TYPE_OFFSET] = (byte) value;
        return this;
    }

    /** {@return cmd, 0..255} */
    public int cmd() {
        return bytes[CMD_OFFSET] & 0xFF;
    }

    /**
     * @param value cmd, 0..255
     * @return this packet
     */
    public CommandPacket cmd(int value) {
        checkRange("cmd", value, 0, 0xFF);
        bytes[CMD_OFFSET] = (byte) value;
        return this;
    }

    /** {@return the 32 bits of the controller id; {@link #libType(int)} takes its top byte} */
    public int ctrlId() {
        return le.getInt(CTRL_ID_OFFSET);
    }

    /**
     * @param value the controller id
     * @return this packet
     */
    public CommandPacket ctrlId(int value) {
        le.putInt(CTRL_ID_OFFSET, value);
        return this;
    }

    /**
     * For the event registration command an offset on the way in, an address after the call.
     *
     * @return cmdParam's 32 bits
     */
    public int cmdParam() {
        return le.getInt(CMD_PARAM_OFFSET);
    }

    /**
     * @param value cmdParam's 32 bits
     * @return this packet
     */
    public CommandPacket cmdParam(int value) {
        le.putInt(CMD_PARAM_OFFSET, value);
        return this;
    }

    /** {@return dataSize: the bytes of the data area that the library may use} */
    public int dataSize() {
        return le.getInt(DATA_SIZE_OFFSET);
    }

    /**
     * @param value dataSize; the bridge refuses a packet whose dataSize exceeds the data area
     * @return this packet
     */
    public CommandPacket dataSize(int value) {
        le.putInt(DATA_SIZE_OFFSET, value);
        return this;
    }

    /** {@return the data area's address during the last call; Java never needs to set it} */
    public int pData() {
        return le.getInt(P_DATA_OFFSET);
    }

    /** {@return a copy of the four spare bytes} */
    public byte[] spare() {
        return range(SPARE_OFFSET, SPARE_LENGTH);
    }

    /**
     * @param value exactly four bytes
     * @return this packet
     */
    public CommandPacket spare(byte[] value) {
        if (value.length != SPARE_LENGTH) {
            throw new IllegalArgumentException("the spare field has " + SPARE_LENGTH + " bytes");
        }
        System.arraycopy(value, 0, bytes, SPARE_OFFSET, SPARE_LENGTH);
        return this;
    }

    /**
     * @param dataOffset offset within the data area
     * @return the u8 there, 0..255
     */
    public int dataU8(int dataOffset) {
        return bytes[checkData(dataOffset, 1)] & 0xFF;
    }

    /**
     * @param dataOffset offset within the data area
     * @return the little-endian u16 there, 0..65535
     */
    public int dataU16(int dataOffset) {
        return le.getShort(checkData(dataOffset, 2)) & 0xFFFF;
    }

    /**
     * @param dataOffset offset within the data area
     * @return the little-endian 32 bits there; Integer.toUnsignedLong gives the unsigned value
     */
    public int dataInt(int dataOffset) {
        return le.getInt(checkData(dataOffset, 4));
    }

    /**
     * @param dataOffset offset within the data area
     * @param value      32 bits, written little-endian
     * @return this packet
     */
    public CommandPacket putDataInt(int dataOffset, int value) {
        le.putInt(checkData(dataOffset, 4), value);
        return this;
    }

    /**
     * @param dataOffset offset within the data area
     * @param length     bytes to copy
     * @return a copy of those bytes
     */
    public byte[] dataBytes(int dataOffset, int length) {
        return range(checkData(dataOffset, length), length);
    }

    /**
     * @param dataOffset offset within the data area
     * @param value      bytes to write there
     * @return this packet
     */
    public CommandPacket putData(int dataOffset, byte[] value) {
        System.arraycopy(value, 0, bytes, checkData(dataOffset, value.length), value.length);
        return this;
    }

    /** One line for logs: command, controller, sizes and status. */
    @Override
    public String toString() {
        return String.format("CommandPacket[cmdType=%d cmd=%d ctrlId=0x%08X dataSize=%d length=%d status=%d]",
                cmdType(), cmd(), ctrlId(), dataSize(), length(), status());
    }

    private byte[] range(int offset, int length) {
        byte[] copy = new byte[length];
        System.arraycopy(bytes, offset, copy, 0, length);
        return copy;
    }

    /** Returns the packet offset of a data area range, after checking that it lies in the array. */
    private int checkData(int dataOffset, int length) {
        if (dataOffset < 0 || length < 0 || dataOffset > dataLength() - length) {
            throw new IndexOutOfBoundsException("data range " + dataOffset + "+" + length
                    + " outside a data area of " + dataLength() + " bytes");
        }
        return DATA_OFFSET + dataOffset;
    }

    static void checkRange(String what, int value, int min, int max) {
        if (value < min || value > max) {
            throw new IllegalArgumentException(what + " " + value + " outside " + min + ".." + max);
        }
    }
}
