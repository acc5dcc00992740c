package e2e;

import static e2e.BridgeTexts.INIT_TRUE;
import static e2e.BridgeTexts.IR2_ENTRY_FOUND;
import static e2e.BridgeTexts.IR2_MODULE_LOADED;
import static e2e.BridgeTexts.LIBRARY_LOADED_FORMAT;
import static e2e.BridgeTexts.LIBRARY_NOT_LOADED_FORMAT;
import static e2e.BridgeTexts.LOADER_START;
import static e2e.BridgeTexts.INIT_REFUSED_FORMAT;
import static e2e.BridgeTexts.WAIT_SEMAPHORE;
import static e2e.Library.IR2;
import static e2e.Texts.format;
import static e2e.Texts.heldByAnother;
import static e2e.Texts.initReturned;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The lines only the detailed trace has, where the default trace stays as it
 * always was: the path of each library file loaded, the loader's own error for
 * one that is not, and the second instance's refusal.
 */
class DetailedTraceTest {
    /** "<UTC time> <pid> <tid> " before each append of the detailed form. */
    static final Pattern DETAIL_PREFIX =
            Pattern.compile("(?m)^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z \\d+ \\d+ ");

    @Test
    void libraryFilesAndTheRefusalAreTraced(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR2).jvmOption("-Dquorvanejni.trace.detail=on")
                .steps("init", "init").run().assertClean();
        assumeTrue(DETAIL_PREFIX.matcher(run.trace()).find(), "this build has no detailed trace form yet");

        assertEquals(List.of("true", "false"), run.outcomes("init"), run::toString);
        String init = LOADER_START
                + format(LIBRARY_NOT_LOADED_FORMAT, "libquorvaneir.so",
                        "cannot open shared object file: No such file or directory")
                + IR2_MODULE_LOADED
                + format(LIBRARY_LOADED_FORMAT, "libquorvaneir-2.so", dir.resolve("libs/libquorvaneir-2.so"))
                + IR2_ENTRY_FOUND + initReturned(2, 0);
        String lines = DETAIL_PREFIX.matcher(run.trace()).replaceAll("");
        assertTrue(lines.startsWith(init + INIT_TRUE), run::toString);
        // What the refused init traces before it is refused depends on when it claims the names.
        assertTrue(lines.endsWith(format(INIT_REFUSED_FORMAT, heldByAnother(WAIT_SEMAPHORE))), run::toString);
    }
}
