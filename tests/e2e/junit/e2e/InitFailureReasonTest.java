package e2e;

import static e2e.BridgeTexts.LOCK_FOLDER_PROBLEM_FORMAT;
import static e2e.BridgeTexts.WAIT_SEMAPHORE;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Library.IR2_NOENTRY;
import static e2e.Library.IR_NEEDS_ABSENT;
import static e2e.Texts.format;
import static e2e.Texts.heldByAnother;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Why quorvaneInit failed, as the bridge itself keeps it for Java
 * (QuorvaneDiagnostics.lastInitFailure): the code, then one line for people.
 */
class InitFailureReasonTest {
    static final String NOT_FOUND = ": cannot open shared object file: No such file or directory";
    static final String NO_LIBRARY = "NO_LIBRARY | neither controller library could be loaded: ";

    /** A child's libraries and scenario, and the reason its init leaves; {dir} stands for its folder. */
    record Case(String name, List<Library> libraries, String scenario, String reason) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> libraryCases() {
        return Stream.of(
                new Case("no library file", List.of(), "",
                        NO_LIBRARY + "libquorvaneir.so" + NOT_FOUND + "; libquorvaneir-2.so" + NOT_FOUND),
                new Case("one needs a library that is missing, the other has no entry point",
                        List.of(IR_NEEDS_ABSENT, IR2_NOENTRY), "",
                        NO_LIBRARY + "libquorvaneir.so: libqv_e2e_absent_dependency.so" + NOT_FOUND
                                + "; libquorvaneir-2.so ({dir}/libs/libquorvaneir-2.so) loaded, but exports no"
                                + " ProcessLibCommandIR2"),
                new Case("both loaded, no controller", List.of(IR, IR2),
                        SimScenario.create().set(1, "init.controllers", 0).set(2, "init.status", 5).text(),
                        "NO_CONTROLLER | both controller libraries were loaded and neither found a controller"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("libraryCases")
    void libraryFailuresAreNamedWithTheLoadersOwnError(Case c, @TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(c.libraries().toArray(new Library[0])).scenario(c.scenario())
                .steps("init", "reason").run().assertClean();

        assertEquals("false", run.outcome("init"), run::toString);
        assertEquals(c.reason().replace("{dir}", dir.toString()), run.outcome("reason"), run::toString);
    }

    @Test
    void unusableLockFolderIsNamedWithItsProblem(@TempDir Path dir) throws Exception {
        Path names = BridgeChild.privateFolder(dir.resolve("names"));
        Files.setOwner(names, names.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody"));
        ChildResult run = BridgeChild.in(dir.resolve("child")).libraries(IR, IR2)
                .namesFolder(names).steps("init", "reason").run().assertClean();

        String problem = format(LOCK_FOLDER_PROBLEM_FORMAT, BridgeChild.LOCK_FOLDER_SEEN_BY_CHILD,
                "owned by uid 65534 (errno 13)");
        assertEquals("LOCK_FOLDER | " + WAIT_SEMAPHORE + ": " + problem, run.outcome("reason"), run::toString);
    }

    /** None before any init; a success clears the reason, a refusal sets it. */
    @Test
    void secondInstanceIsTheReasonUntilAnInitSucceeds(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("reason", "init", "reason", "init", "reason", "exit", "init", "reason")
                .run().assertClean();

        assertEquals(List.of("true", "false", "true"), run.outcomes("init"), run::toString);
        assertEquals(List.of("null", "null", "ANOTHER_INSTANCE | " + heldByAnother(WAIT_SEMAPHORE), "null"),
                run.outcomes("reason"), run::toString);
    }
}
