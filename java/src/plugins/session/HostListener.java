package plugins.session;

/**
 * Learns that the bridge's host process died, with process isolation
 * ({@code -Dquorvanejni.isolation=process}, or any 64-bit JVM): a controller
 * library crashed, aborted or was killed there. The JVM lives on; every command
 * fails (the session's {@code send} returns false) until the session is reopened
 * with {@link QuorvaneSession#reopen()}.
 */
@FunctionalInterface
public interface HostListener {
    /**
     * Called once per session, on a daemon thread of the session's, soon after the
     * host's death.
     *
     * @param cause how the host ended, e.g. "killed by signal 11" or "exit code 0xc0000005"
     */
    void hostDied(String cause);
}
