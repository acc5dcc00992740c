package plugins.session;

/**
 * Why {@code quorvaneInit} returned false, as the bridge itself keeps it
 * ({@code plugins.QuorvaneDiagnostics.lastInitFailure()}); the constants have the
 * names of the bridge's codes.
 */
public enum InitFailure {
    /** Neither controller library could be loaded; the text names each library's loader error. */
    NO_LIBRARY,
    /** Both controller libraries were loaded and neither found a controller. */
    NO_CONTROLLER,
    /** Another instance holds the named objects of event delivery (another process, or this one's earlier init). */
    ANOTHER_INSTANCE,
    /** Linux: the lock folder of the named objects cannot be used; the text names the folder and the cause. */
    LOCK_FOLDER,
    /** A named object could not be created; the text names it and the native error code. */
    SYNC_OBJECT,
    /** Refused: called inside the listener while an initialisation or exit runs on another thread. */
    BUSY,
    /** Process isolation: the host process could not be started or ended; the text says why. */
    HOST,
    /** The bridge gave no reason it knows: an older bridge than this jar, or a code this jar does not know. */
    UNKNOWN;

    /**
     * The constant of a bridge's code.
     *
     * @param code the code's name, as the bridge gives it
     * @return the constant of that name, {@link #UNKNOWN} for any other code and for null
     */
    public static InitFailure ofCode(String code) {
        for (InitFailure failure : values()) {
            if (failure.name().equals(code)) {
                return failure;
            }
        }
        return UNKNOWN;
    }
}
