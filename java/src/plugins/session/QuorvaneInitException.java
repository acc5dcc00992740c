package plugins.session;

/**
 * {@code quorvaneInit} returned false. The reason is the bridge's own, as a constant
 * for programs ({@link #reason()}) and as a line for people ({@link #detail()}, also
 * the end of the message); nothing is read from the trace file.
 */
public final class QuorvaneInitException extends Exception {
    private static final long serialVersionUID = 2L;

    /** The reason; never null. */
    private final InitFailure reason;
    /** The bridge's text for people; never null. */
    private final String detail;

    QuorvaneInitException(InitFailure reason, String detail) {
        super("quorvaneInit returned false (" + reason + "): " + detail);
        this.reason = reason;
        this.detail = detail;
    }

    /**
     * Builds the exception from the bridge's "CODE\ntext", or from null when it kept none.
     *
     * @param lastFailure what {@code QuorvaneDiagnostics.lastInitFailure()} returned
     * @return the exception
     */
    static QuorvaneInitException fromBridge(String lastFailure) {
        if (lastFailure == null) {
            return new QuorvaneInitException(InitFailure.UNKNOWN, "the bridge kept no reason");
        }
        int end = lastFailure.indexOf('\n');
        String code = end < 0 ? lastFailure : lastFailure.substring(0, end);
        String text = end < 0 ? "" : lastFailure.substring(end + 1);
        InitFailure reason = InitFailure.ofCode(code);
        return new QuorvaneInitException(reason, reason == InitFailure.UNKNOWN ? code + ": " + text : text);
    }

    /**
     * The reason as a constant.
     *
     * @return why quorvaneInit returned false
     */
    public InitFailure reason() {
        return reason;
    }

    /**
     * The reason as one line for people: which libraries could not be loaded and the
     * loader's errors, the lock folder and its problem, the object and its native error
     * code, and so on.
     *
     * @return the bridge's text
     */
    public String detail() {
        return detail;
    }
}
