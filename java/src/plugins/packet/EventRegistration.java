package plugins.packet;

/**
 * The event registration command (cmdType 0, cmd 1). Its registration record lies in
 * the data area; on the way in cmdParam holds the record's offset from the start of
 * the command block (packet offset 4), and the bridge turns it into the record's
 * address and writes its event callback's address into the record's callback word.
 * Both are addresses of the one call: to send the same array again, call
 * {@link #rearm} first.
 */
public final class EventRegistration {
    /** cmdType of the registration command. Value: {@value}. */
    public static final int CMD_TYPE = Contract.QV_BRIDGE_CMD_TYPE;
    /** cmd of the registration command. Value: {@value}. */
    public static final int CMD = Contract.QV_REGISTER_AEN;
    /** Offset of the callback word inside the registration record. Value: {@value}. */
    public static final int CALLBACK_WORD_OFFSET = Contract.QV_REGISTRATION_CALLBACK_WORD;
    /** The smallest record that holds the callback word. Value: {@value}. */
    public static final int MIN_RECORD_LENGTH = Contract.QV_REGISTRATION_RECORD_MIN_SIZE;

    private EventRegistration() {
    }

    /**
     * A registration command for ctrlId whose record is a copy of record, placed at
     * data offset recordDataOffset of a data area that ends with the record.
     *
     * @param ctrlId           the controller id
     * @param recordDataOffset where the record starts in the data area, 0 or more
     * @param record           the registration record, at least {@link #MIN_RECORD_LENGTH} bytes
     * @return the command
     */
    public static CommandPacket create(int ctrlId, int recordDataOffset, byte[] record) {
        if (record.length < MIN_RECORD_LENGTH) {
            throw new IllegalArgumentException("a registration record has at least " + MIN_RECORD_LENGTH
                    + " bytes, so that its callback word lies inside it");
        }
        if (recordDataOffset < 0) {
            throw new IllegalArgumentException("negative record offset " + recordDataOffset);
        }
        CommandPacket packet = CommandPacket.create(CMD_TYPE, CMD, ctrlId, recordDataOffset + record.length)
                .putData(recordDataOffset, record);
        return rearm(packet, recordDataOffset);
    }

    /**
     * A registration command whose zeroed minimal record starts the data area.
     *
     * @param ctrlId the controller id
     * @return the command
     */
    public static CommandPacket create(int ctrlId) {
        return create(ctrlId, 0, new byte[MIN_RECORD_LENGTH]);
    }

    /**
     * cmdParam for a record at recordDataOffset: the offset counts from packet offset 4.
     *
     * @param recordDataOffset where the record starts in the data area
     * @return the value for cmdParam
     */
    public static int cmdParamFor(int recordDataOffset) {
        return CommandPacket.DATA_OFFSET - CommandPacket.BLOCK_OFFSET + recordDataOffset;
    }

    /**
     * Writes the record's offset into cmdParam again, undoing the bridge's completion.
     *
     * @param packet           a registration command
     * @param recordDataOffset where its record starts in the data area
     * @return the packet
     */
    public static CommandPacket rearm(CommandPacket packet, int recordDataOffset) {
        return packet.cmdParam(cmdParamFor(recordDataOffset));
    }

    /**
     * @param packet           a registration command
     * @param recordDataOffset where its record starts in the data area
     * @return the record's callback word as the last call left it
     */
    public static int callbackWord(CommandPacket packet, int recordDataOffset) {
        return packet.dataInt(recordDataOffset + CALLBACK_WORD_OFFSET);
    }
}
