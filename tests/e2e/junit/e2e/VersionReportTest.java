package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Library.IR_NOENTRY;
import static e2e.BridgeTexts.IR2_VERSION_FAILED_ALONE;
import static e2e.BridgeTexts.IR2_VERSION_FAILED_APPENDED;
import static e2e.BridgeTexts.IR_VERSION_FAILED;
import static e2e.BridgeTexts.VERSION_FAILED;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.ir2Version;
import static e2e.Texts.irVersion;
import static e2e.Texts.versionReport;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * getVersion after a successful init, called twice: both reports are the
 * same, and since the report text carries no line end, the second call's
 * trace text follows the first's on the same line.
 */
class VersionReportTest {
    static final String FIRST_DEFAULT = versionReport(irVersion("4.10.0021"));

    /** {@code asked}: the generations that get the version command, in order, in one call. */
    record Case(String name, List<Library> libraries, SimScenario scenario, String report, String trace,
            List<Integer> asked) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("first answers, second not loaded", List.of(IR), SimScenario.create(),
                        FIRST_DEFAULT, FIRST_DEFAULT, List.of(1)),
                new Case("both answer: only the first part is traced", List.of(IR, IR2), SimScenario.create(),
                        FIRST_DEFAULT + ir2Version("7.02.0005"), FIRST_DEFAULT, List.of(1, 2)),
                new Case("first answers, second fails", List.of(IR, IR2),
                        SimScenario.create().set(2, "version.status", 3),
                        FIRST_DEFAULT + IR2_VERSION_FAILED_APPENDED, FIRST_DEFAULT + VERSION_FAILED, List.of(1, 2)),
                new Case("first fails, second loaded", List.of(IR, IR2),
                        SimScenario.create().set(1, "version.status", -1),
                        versionReport(IR_VERSION_FAILED), VERSION_FAILED, List.of(1)),
                new Case("first fails, second not loaded", List.of(IR),
                        SimScenario.create().set(1, "version.status", 1),
                        versionReport(IR_VERSION_FAILED), VERSION_FAILED, List.of(1)),
                new Case("first not loaded, second answers", List.of(IR2), SimScenario.create(),
                        versionReport(ir2Version("7.02.0005")), versionReport(ir2Version("7.02.0005")), List.of(2)),
                new Case("first without entry point, second fails", List.of(IR_NOENTRY, IR2),
                        SimScenario.create().set(2, "version.status", 9),
                        versionReport(IR2_VERSION_FAILED_ALONE), VERSION_FAILED, List.of(2)),
                new Case("texts that fill their fields: 8 and 4 characters, nothing read beyond", List.of(IR, IR2),
                        SimScenario.create().version(1, 0, "ABCDEFGH", "WXYZ").version(2, 0, "12345678", "9abc"),
                        versionReport(irVersion("ABCDEFGH.WXYZ"), ir2Version("12345678.9abc")),
                        versionReport(irVersion("ABCDEFGH.WXYZ")), List.of(1, 2)),
                new Case("twelve zero bytes: empty on each side of the dot", List.of(IR),
                        SimScenario.create().version(1, 0, "", ""),
                        versionReport(irVersion(".")), versionReport(irVersion(".")), List.of(1)),
                new Case("texts end at their first NUL byte", List.of(IR2),
                        SimScenario.create().version(2, 0, "AB\0CDEFG", "x\0yz"),
                        versionReport(ir2Version("AB.x")), versionReport(ir2Version("AB.x")), List.of(2)),
                new Case("bytes that are no UTF-8: one character per byte, the trace keeps the bytes",
                        List.of(IR), SimScenario.create().version(1, 0, "\u00ff\u00c3(\u00ed\u00a0\u0080", "\u00c0\u0080\u00e9"),
                        versionReport(irVersion("\u00ff\u00c3(\u00ed\u00a0\u0080.\u00c0\u0080\u00e9")),
                        versionReport(irVersion("\u00ff\u00c3(\u00ed\u00a0\u0080.\u00c0\u0080\u00e9")),
                        List.of(1)),
                new Case("per-cent signs stand unchanged", List.of(IR),
                        SimScenario.create().version(1, 0, "%s%n%d%%", "100%"),
                        versionReport(irVersion("%s%n%d%%.100%")), versionReport(irVersion("%s%n%d%%.100%")),
                        List.of(1)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void reportAndTrace(Case c, @TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir)
                .libraries(c.libraries.toArray(Library[]::new))
                .scenario(c.scenario.text())
                .steps("init", "version", "version")
                .run()
                .assertClean();

        assertEquals("true", run.outcome("init"), run::toString);
        assertEquals(List.of(c.report, c.report), reports(run), run::toString);
        assertEquals(defaultInitTrace(c.libraries) + c.trace + c.trace, run.trace(), run::toString);
        List<Integer> asked = SimLog.commandsAfterInit(run).stream()
                .filter(command -> command.cmdType() == 0 && command.cmd() == 4)
                .map(SimLog.Command::generation).toList();
        List<Integer> twice = Stream.concat(c.asked.stream(), c.asked.stream()).toList();
        assertEquals(twice, asked, () -> "libraries asked for their version; " + run);
        assertEquals("", run.stdout(), run::toString);
    }

    @Test
    void noLibraryLoadedGivesAnEmptyReportAndNoTrace(@TempDir Path dir) throws Exception {
        ChildResult beforeInit = BridgeChild.in(dir.resolve("before-init")).libraries(IR, IR2)
                .steps("version").run().assertClean();
        assertEquals(List.of(""), reports(beforeInit), beforeInit::toString);
        assertFalse(beforeInit.traceFileExists(), beforeInit::toString);

        ChildResult afterExit = BridgeChild.in(dir.resolve("after-exit")).libraries(IR, IR2)
                .steps("init", "exit", "version").run().assertClean();
        assertEquals(List.of(""), reports(afterExit), afterExit::toString);
        assertEquals(defaultInitTrace(List.of(IR, IR2)), afterExit.trace(), afterExit::toString);
    }

    private static List<String> reports(ChildResult run) {
        return run.outcomes("version").stream()
                .map(hex -> new String(Packets.fromHex(hex), StandardCharsets.UTF_8))
                .collect(Collectors.toList());
    }
}
