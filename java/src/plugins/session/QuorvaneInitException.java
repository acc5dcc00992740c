package plugins.session;

import java.nio.file.Path;

/** quorvaneInit returned false; the message says why, as far as the trace file tells. */
public final class QuorvaneInitException extends Exception {
    private static final long serialVersionUID = 1L;

    private final transient Path traceFile;

    QuorvaneInitException(String message, Path traceFile) {
        super(message);
        this.traceFile = traceFile;
    }

    /** @return the bridge's trace file, where the reason was written */
    public Path traceFile() {
        return traceFile;
    }
}
