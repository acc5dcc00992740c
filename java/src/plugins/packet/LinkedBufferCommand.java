package plugins.packet;

/**
 * The command with cmdType 6 and cmd 3. Its data area starts with a 32-byte record
 * whose word at record offset 28 must point at a further buffer; the bridge points it
 * at data offset 32 and sets dataSize to 32, so both record and buffer lie in the
 * packet. How long the further buffer is only Java and the library know.
 */
public final class LinkedBufferCommand {
    /** cmdType of the command. Value: {@value}. */
    public static final int CMD_TYPE = Contract.QV_POINTER_RECORD_CMD_TYPE;
    /** cmd of the command. Value: {@value}. */
    public static final int CMD = Contract.QV_POINTER_RECORD_CMD;
    /** Length of the record at the start of the data area. Value: {@value}. */
    public static final int RECORD_LENGTH = Contract.QV_POINTER_RECORD_SIZE;
    /** Offset of the pointer word inside the record (packet offset 72). Value: {@value}. */
    public static final int POINTER_WORD_OFFSET = Contract.QV_POINTER_RECORD_POINTER_WORD;
    /** Data offset of the further buffer (packet offset 76). Value: {@value}. */
    public static final int BUFFER_DATA_OFFSET = RECORD_LENGTH;
    /** The bridge refuses shorter packets for this command. Value: {@value}. */
    public static final int MIN_PACKET_LENGTH = CommandPacket.DATA_OFFSET + RECORD_LENGTH;

    private LinkedBufferCommand() {
    }

    /**
     * The command for ctrlId with a copy of record (at most 32 bytes; the pointer word
     * is filled in by the bridge) and a zeroed further buffer of bufferLength bytes.
     * dataSize is 32 here already, which is what the bridge would set.
     *
     * @param ctrlId       the controller id
     * @param record       at most 32 bytes
     * @param bufferLength the further buffer's length, 0 or more
     * @return the command
     */
    public static CommandPacket create(int ctrlId, byte[] record, int bufferLength) {
        if (record.length > RECORD_LENGTH) {
            throw new IllegalArgumentException("the record has " + RECORD_LENGTH + " bytes");
        }
        if (bufferLength < 0) {
            throw new IllegalArgumentException("negative buffer length " + bufferLength);
        }
        return CommandPacket.create(CMD_TYPE, CMD, ctrlId, RECORD_LENGTH + bufferLength)
                .putData(0, record)
                .dataSize(RECORD_LENGTH);
    }

    /**
     * @param packet the command after a call
     * @return the pointer word as the call left it: the further buffer's address then
     */
    public static int pointerWord(CommandPacket packet) {
        return packet.dataInt(POINTER_WORD_OFFSET);
    }

    /**
     * @param packet the command
     * @return a copy of the further buffer, from data offset 32 to the end of the packet
     */
    public static byte[] buffer(CommandPacket packet) {
        return packet.dataBytes(BUFFER_DATA_OFFSET, packet.dataLength() - BUFFER_DATA_OFFSET);
    }
}
