package plugins.aen;

import java.nio.ByteBuffer;

/**
 * Progress of a long operation: u16 amount done in units of 1/65535 of the whole,
 * then u16 elapsed seconds. An immutable value.
 */
public final class Progress {
    /** Bytes the progress takes in a record. Value: {@value}. */
    public static final int LENGTH = 4;
    /** The amount of a finished operation. Value: {@value}. */
    public static final int WHOLE = 0xFFFF;

    private final int amount;
    private final int elapsedSeconds;

    /**
     * @param amount         the amount done, 0..65535 ({@link #WHOLE})
     * @param elapsedSeconds the seconds elapsed, 0..65535
     */
    public Progress(int amount, int elapsedSeconds) {
        Fields.checkRange("progress", amount, 0, WHOLE);
        Fields.checkRange("elapsed seconds", elapsedSeconds, 0, 0xFFFF);
        this.amount = amount;
        this.elapsedSeconds = elapsedSeconds;
    }

    /** {@return the amount done, 0..65535} */
    public int amount() {
        return amount;
    }

    /** {@return the seconds elapsed, 0..65535} */
    public int elapsedSeconds() {
        return elapsedSeconds;
    }

    /**
     * The amount as a percentage, computed as the event dump does: amount / 65535.0 * 100.0.
     *
     * @return 0.0 to 100.0
     */
    public double percent() {
        return amount / 65535.0 * 100.0;
    }

    static Progress read(ByteBuffer record, int offset) {
        return new Progress(Fields.u16(record, offset), Fields.u16(record, offset + 2));
    }

    void write(ByteBuffer record, int offset) {
        record.putShort(offset, (short) amount);
        record.putShort(offset + 2, (short) elapsedSeconds);
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Progress)) {
            return false;
        }
        Progress o = (Progress) other;
        return o.amount == amount && o.elapsedSeconds == elapsedSeconds;
    }

    @Override
    public int hashCode() {
        return 31 * amount + elapsedSeconds;
    }

    @Override
    public String toString() {
        return String.format("%f%% after %d s", percent(), elapsedSeconds);
    }
}
