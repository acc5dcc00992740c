package plugins.aen;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;

/**
 * One event record as pluginCallback receives it: 268 bytes, little-endian.
 *
 * <pre>
 *   0 u16 status (0 when the record carries an event)   4 u32 controller id
 *   8 u32 registration id   12 u32 sequence number   16 u32 time stamp
 *  20 u32 event code   24 u16 locale   27 s8 class   28 u8 argument type
 *  44 argument area (96 bytes, see {@link EventArguments})
 * 140 description (128 bytes, NUL-terminated within the field)
 * </pre>
 *
 * u32 fields come back as the field's 32 bits in an int (negative when the top bit is
 * set; {@code Integer.toUnsignedLong} for the unsigned value); u8 and u16 fields as
 * plain non-negative ints; the class with its sign. The object holds a copy of its own,
 * so it stays valid after the bridge reuses the callback array for the next event.
 */
public final class AenRecord {
    /** Length of a record in bytes. Value: {@value}. */
    public static final int LENGTH = Contract.QV_AEN_RECORD_SIZE;
    /** u16 status: 0 when the record carries an event. Value: {@value}. */
    public static final int STATUS_OFFSET = Contract.QV_AEN_STATUS;
    /** u32 controller id. Value: {@value}. */
    public static final int CONTROLLER_ID_OFFSET = Contract.QV_AEN_CONTROLLER_ID;
    /** u32 registration id. Value: {@value}. */
    public static final int REGISTRATION_ID_OFFSET = Contract.QV_AEN_REGISTRATION_ID;
    /** u32 sequence number. Value: {@value}. */
    public static final int SEQUENCE_NUMBER_OFFSET = Contract.QV_AEN_SEQUENCE_NUMBER;
    /** u32 time stamp. Value: {@value}. */
    public static final int TIME_STAMP_OFFSET = Contract.QV_AEN_TIME_STAMP;
    /** u32 event code. Value: {@value}. */
    public static final int EVENT_CODE_OFFSET = Contract.QV_AEN_EVENT_CODE;
    /** u16 locale. Value: {@value}. */
    public static final int LOCALE_OFFSET = Contract.QV_AEN_LOCALE;
    /** s8 class. Value: {@value}. */
    public static final int CLASS_OFFSET = Contract.QV_AEN_CLASS;
    /** u8 argument type. Value: {@value}. */
    public static final int ARGUMENT_TYPE_OFFSET = Contract.QV_AEN_ARGUMENT_TYPE;
    /** The argument area, decoded by {@link EventArguments}. Value: {@value}. */
    public static final int ARGUMENT_AREA_OFFSET = EventArguments.AREA_OFFSET;
    /** Length of the argument area in bytes. Value: {@value}. */
    public static final int ARGUMENT_AREA_LENGTH = EventArguments.AREA_LENGTH;
    /** The description, NUL-terminated within its field unless it fills it. Value: {@value}. */
    public static final int DESCRIPTION_OFFSET = Contract.QV_AEN_DESCRIPTION;
    /** Length of the description field in bytes. Value: {@value}. */
    public static final int DESCRIPTION_LENGTH = Contract.QV_AEN_DESCRIPTION_SIZE;

    private final ByteBuffer le;

    private AenRecord(byte[] record) {
        le = ByteBuffer.wrap(record).order(ByteOrder.LITTLE_ENDIAN);
    }

    /**
     * A record from the first 268 bytes of bytes. A shorter array (the bridge fills
     * only as much of the callback array as it has) leaves the rest zero.
     *
     * @param bytes the record as pluginCallback received it; it is copied
     * @return the record
     */
    public static AenRecord copyOf(byte[] bytes) {
        return new AenRecord(Arrays.copyOf(bytes, LENGTH));
    }

    /** {@return a copy of the 268 bytes} */
    public byte[] bytes() {
        return le.array().clone();
    }

    /** {@return the u16 status, 0..65535} */
    public int status() {
        return Fields.u16(le, STATUS_OFFSET);
    }

    /** {@return true when the status is 0, that is when the record carries an event} */
    public boolean carriesEvent() {
        return status() == 0;
    }

    /** {@return the controller id's 32 bits; its top byte names the library} */
    public int controllerId() {
        return le.getInt(CONTROLLER_ID_OFFSET);
    }

    /** {@return the registration id's 32 bits} */
    public int registrationId() {
        return le.getInt(REGISTRATION_ID_OFFSET);
    }

    /** {@return the sequence number's 32 bits} */
    public int sequenceNumber() {
        return le.getInt(SEQUENCE_NUMBER_OFFSET);
    }

    /** {@return the controller's time stamp, a u32 whose epoch and unit are the controller's} */
    public int timeStamp() {
        return le.getInt(TIME_STAMP_OFFSET);
    }

    /** {@return the event code's 32 bits} */
    public int eventCode() {
        return le.getInt(EVENT_CODE_OFFSET);
    }

    /** {@return the u16 locale, 0..65535 ({@link EventNames#locale(int)} names it)} */
    public int locale() {
        return Fields.u16(le, LOCALE_OFFSET);
    }

    /**
     * The class, a signed byte: -1 for progress postings, 0 information, 1 warning, ...
     *
     * @return the class, -128..127 ({@link EventNames#eventClass(int)} names it)
     */
    public int eventClass() {
        return le.get(CLASS_OFFSET);
    }

    /** {@return the u8 argument type, 0..255} */
    public int argumentType() {
        return Fields.u8(le, ARGUMENT_TYPE_OFFSET);
    }

    /** {@return the argument area decoded by the argument type} */
    public EventArguments arguments() {
        return EventArguments.decode(argumentType(), le);
    }

    /** {@return a copy of the 96 raw bytes of the argument area} */
    public byte[] argumentArea() {
        return Fields.bytes(le, ARGUMENT_AREA_OFFSET, ARGUMENT_AREA_LENGTH);
    }

    /**
     * The description, one character per byte (ISO-8859-1).
     *
     * @return the description up to its first NUL byte, all 128 bytes when it has none
     */
    public String description() {
        return Fields.text(le, DESCRIPTION_OFFSET, LENGTH);
    }

    /** One line: the status alone for a record without an event, else the event's fields. */
    @Override
    public String toString() {
        if (!carriesEvent()) {
            return String.format("AenRecord[status 0x%X]", status());
        }
        return String.format("AenRecord[ctrl 0x%08X reg %d seq %d time %d code %d locale %s class %s args %s \"%s\"]",
                controllerId(), registrationId(), Integer.toUnsignedLong(sequenceNumber()),
                Integer.toUnsignedLong(timeStamp()), Integer.toUnsignedLong(eventCode()),
                EventNames.locale(locale()), EventNames.eventClass(eventClass()), arguments(),
                printable(description()));
    }

    /** Keeps the summary on one line whatever bytes the description holds. */
    private static String printable(String text) {
        StringBuilder out = new StringBuilder(text.length());
        for (char c : text.toCharArray()) {
            if (c < 0x20 || c == 0x7F) {
                out.append(String.format("\\x%02X", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }
}
