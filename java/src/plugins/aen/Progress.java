package plugins.aen;

import java.nio.ByteBuffer;

/**
 * Progress of a long operation: u16 amount done in units of 1/65535 of the whole,
 * then u16 elapsed seconds.
 */
public record Progress(int amount, int elapsedSeconds) {
    public static final int LENGTH = 4;
    public static final int WHOLE = 0xFFFF;

    public Progress {
        Fields.checkRange("progress", amount, 0, WHOLE);
        Fields.checkRange("elapsed seconds", elapsedSeconds, 0, 0xFFFF);
    }

    /** The amount as a percentage, computed as the event dump does: amount / 65535.0 * 100.0. */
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
    public String toString() {
        return String.format("%f%% after %d s", percent(), elapsedSeconds);
    }
}
