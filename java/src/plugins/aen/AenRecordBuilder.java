package plugins.aen;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * Writes event records for tests and for the simulator's report command. Every field
 * starts at zero; each setter writes its field at once, so a later setter may
 * overwrite an earlier one (for instance argumentType after arguments, to build a
 * record whose type disagrees with its area).
 */
public final class AenRecordBuilder {
    private final byte[] record = new byte[AenRecord.LENGTH];
    private final ByteBuffer le = ByteBuffer.wrap(record).order(ByteOrder.LITTLE_ENDIAN);

    /** A builder of a record of 268 zero bytes. */
    public AenRecordBuilder() {
    }

    /**
     * @param status the u16 status, 0..65535; anything but 0 makes a record without an event
     * @return this builder
     */
    public AenRecordBuilder status(int status) {
        Fields.checkRange("status", status, 0, 0xFFFF);
        le.putShort(AenRecord.STATUS_OFFSET, (short) status);
        return this;
    }

    /**
     * @param controllerId the controller id's 32 bits
     * @return this builder
     */
    public AenRecordBuilder controllerId(int controllerId) {
        le.putInt(AenRecord.CONTROLLER_ID_OFFSET, controllerId);
        return this;
    }

    /**
     * @param registrationId the registration id's 32 bits
     * @return this builder
     */
    public AenRecordBuilder registrationId(int registrationId) {
        le.putInt(AenRecord.REGISTRATION_ID_OFFSET, registrationId);
        return this;
    }

    /**
     * @param sequenceNumber the sequence number's 32 bits
     * @return this builder
     */
    public AenRecordBuilder sequenceNumber(int sequenceNumber) {
        le.putInt(AenRecord.SEQUENCE_NUMBER_OFFSET, sequenceNumber);
        return this;
    }

    /**
     * @param timeStamp the time stamp's 32 bits
     * @return this builder
     */
    public AenRecordBuilder timeStamp(int timeStamp) {
        le.putInt(AenRecord.TIME_STAMP_OFFSET, timeStamp);
        return this;
    }

    /**
     * @param eventCode the event code's 32 bits
     * @return this builder
     */
    public AenRecordBuilder eventCode(int eventCode) {
        le.putInt(AenRecord.EVENT_CODE_OFFSET, eventCode);
        return this;
    }

    /**
     * @param locale the u16 locale, 0..65535
     * @return this builder
     */
    public AenRecordBuilder locale(int locale) {
        Fields.checkRange("locale", locale, 0, 0xFFFF);
        le.putShort(AenRecord.LOCALE_OFFSET, (short) locale);
        return this;
    }

    /**
     * @param eventClass the class as a signed byte, -128..127
     * @return this builder
     */
    public AenRecordBuilder eventClass(int eventClass) {
        Fields.checkRange("class", eventClass, Byte.MIN_VALUE, Byte.MAX_VALUE);
        le.put(AenRecord.CLASS_OFFSET, (byte) eventClass);
        return this;
    }

    /**
     * Sets the argument type and writes the arguments into a cleared argument area.
     *
     * @param arguments the arguments of any type
     * @return this builder
     */
    public AenRecordBuilder arguments(EventArguments arguments) {
        Fields.putBytes(le, AenRecord.ARGUMENT_AREA_OFFSET, new byte[AenRecord.ARGUMENT_AREA_LENGTH]);
        arguments.writeTo(le);
        return argumentType(arguments.type());
    }

    /**
     * The argument type byte alone; the area stays as it is.
     *
     * @param type the argument type, 0..255
     * @return this builder
     */
    public AenRecordBuilder argumentType(int type) {
        Fields.checkRange("argument type", type, 0, 0xFF);
        le.put(AenRecord.ARGUMENT_TYPE_OFFSET, (byte) type);
        return this;
    }

    /**
     * @param description at most 128 bytes (ISO-8859-1); exactly 128 leave the field without a NUL
     * @return this builder
     */
    public AenRecordBuilder description(String description) {
        Fields.putText(le, AenRecord.DESCRIPTION_OFFSET, AenRecord.DESCRIPTION_LENGTH, description, "description");
        return this;
    }

    /** {@return a fresh copy of the 268 bytes written so far} */
    public byte[] build() {
        return record.clone();
    }
}
