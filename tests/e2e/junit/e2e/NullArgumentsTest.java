package e2e;

import static e2e.EventDeliveryTest.assertWaitDone;
import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.EventPackets.waitForEventThreads;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;

import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Every native method of the plugin classes and of QuorvaneDiagnostics with
 * null arguments, or with the values that stand for none, before quorvaneInit
 * and while a loop runs: each answers, and nothing crashes or draws a
 * -Xcheck:jni warning.
 */
class NullArgumentsTest {
    static final byte[] EVENT = EventRecords.event(0x01000000, 3, 77, 0x51, 1, 0, "Null sweep");

    @ParameterizedTest(name = "{0} plugin")
    @ValueSource(strings = {"plain", "ir"})
    void everyNativeAnswersNullArguments(String pluginClass, @TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("class=" + pluginClass,
                        // Nothing initialised yet.
                        "cmdnull", "version", "loop=null", "join", "stop", "exit",
                        "reason", "parked", "hoststate", "hostdeath=-1", "hostdeath=0",
                        // A loop over no array while events come.
                        "init", registration(FIRST), "loop=null", "parked", "cmdnull",
                        report(FIRST, EVENT), waitForEventThreads(FIRST), "stop", "join", "exit")
                .run().assertClean();

        assertEquals(List.of("false", "false"), run.outcomes("cmdnull"), run::toString);
        assertNotEquals("null", run.outcome("version"), run::toString);
        assertEquals(List.of("returned", "returned"), run.outcomes("join"), run::toString);
        assertEquals(List.of("false", "true"), run.outcomes("exit"), run::toString);
        assertEquals("null", run.outcome("reason"), run::toString);
        assertEquals(List.of("false", "true"), run.outcomes("parked"), run::toString);
        assertEquals("0", run.outcome("hoststate"), run::toString);
        assertEquals(List.of("null", "null"), run.outcomes("hostdeath"), run::toString);
        assertEquals("true", run.outcome("init"), run::toString);
        // pluginCallback gets the array it was given: none.
        assertEquals(List.of("no-array"), run.outcomes("delivered"), run::toString);
        assertWaitDone(run.outcomes("cmd").get(2), 1, run);
        assertTrue(run.trace().contains(BridgeTexts.LOOP_NO_OBJECTS), run::toString);
    }
}
