package e2e;

import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.REPORT_EVENTS;
import static e2e.EventPackets.SIM_CONTROL;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Texts.defaultInitTrace;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * close() from inside the listener: it cannot wait for its own thread, so it
 * stops the loop and runs quorvaneExit while the event is still in delivery; the
 * loop ends once the listener returns, and a new session can open after it.
 */
class SessionCloseInListenerTest {
    static final List<Library> BOTH = List.of(IR, IR2);
    static final byte[] EVENT = EventRecords.event(FIRST, 3, 42, 0x71, 1, 1, "Rebuild started");

    @Test
    void closeInTheListenerEndsTheSessionAndANewOneOpens(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open", "callback=close", registration(FIRST), report(FIRST, EVENT),
                        "await=closed in the listener", "callback=return",
                        "session=open", registration(FIRST), "session=close")
                .run().assertClean();

        assertEquals(List.of("seq=42 thread=quorvane-callback daemon=true " + Packets.hex(EVENT)),
                run.outcomes("event"), run::toString);
        assertEquals(List.of("opened", "opened", "closed"), run.outcomes("session"),
                run::toString);
        new ThreadedOutput()
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0)
                .mainTrace(defaultInitTrace(BOTH)).command(0, 1, FIRST, 0)
                .loopExit(0)
                .exit(0)
                .event(EVENT)
                .assertMatches(run);
    }
}
