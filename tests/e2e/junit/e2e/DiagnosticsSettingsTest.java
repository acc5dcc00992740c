package e2e;

import static e2e.EventPackets.SECOND;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The settings of the trace file and the console, as system properties or
 * environment variables, read by quorvaneInit: before it everything is as
 * without settings.
 */
class DiagnosticsSettingsTest {
    private static final List<Library> BOTH = List.of(IR, IR2);
    private static final String VERSION_COMMAND =
            "cmd=" + Packets.hex(Packets.packet(Packets.DATA + 12, 0, 4, SECOND, 12));
    private static final String COMMAND_TRACE = Texts.commandTrace(0, 4, SECOND, true);
    private static final Pattern STAMPED = Pattern.compile(
            "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z) (\\d+) (\\d+) ([^\\n]*\\n)");

    @ParameterizedTest(name = "{0}")
    @CsvSource({
        "property,                property, ''",
        "environment variable,    '',       environment",
        "property over variable,  property, elsewhere"})
    void theTraceFolderTakesTheTraceFromQuorvaneInitOn(String what, String property, String environment,
            @TempDir Path dir) throws Exception {
        Path folder = Files.createDirectories(dir.resolve("logs " + what));
        BridgeChild child = BridgeChild.in(dir.resolve("child")).libraries(IR, IR2)
                .steps(VERSION_COMMAND, "init", VERSION_COMMAND, "exit");
        if (!property.isEmpty()) {
            child.jvmOption("-Dquorvanejni.trace.folder=" + folder);
        }
        if (environment.equals("environment")) {
            child.environment("QUORVANEJNI_TRACE_FOLDER", folder + "/");
        } else if (!environment.isEmpty()) {
            child.environment("QUORVANEJNI_TRACE_FOLDER", dir.resolve("not-this-one").toString());
        }
        ChildResult run = child.run().assertClean();

        // The command before quorvaneInit still traces to the current folder.
        assertEquals(Texts.commandTrace(0, 4, SECOND, false), run.trace(), run::toString);
        assertEquals(Texts.defaultInitTrace(BOTH) + COMMAND_TRACE, read(folder.resolve("quorvanejnidebug.txt")),
                run::toString);
        assertFalse(Files.exists(dir.resolve("not-this-one")), run::toString);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource({"property", "environment variable"})
    void consoleOffSilencesDumpsAndSummariesButNotTheStreamLine(String how, @TempDir Path dir) throws Exception {
        BridgeChild child = BridgeChild.in(dir).libraries(IR, IR2).withoutPluginCallback()
                .steps("class=bare", VERSION_COMMAND, "init", VERSION_COMMAND, "loop=268", "stop", "join", "exit");
        if (how.equals("property")) {
            child.jvmOption("-Dquorvanejni.console=off");
        } else {
            child.environment("QUORVANEJNI_CONSOLE", "off");
        }
        ChildResult run = child.run().assertClean();

        assertEquals(Texts.summaries(0, 4, 0) + BridgeTexts.MID_IS_NULL, run.stdout(), run::toString);
        assertTrue(run.trace().endsWith(Texts.defaultInitTrace(BOTH) + COMMAND_TRACE), run::toString);
    }

    @Test
    void anyOtherConsoleValueLeavesTheConsoleOn(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).jvmOption("-Dquorvanejni.console=OFF")
                .steps("init", VERSION_COMMAND).run().assertClean();
        assertEquals(Texts.summaries(0, 4, 0), run.stdout(), run::toString);
    }

    @Test
    void theDetailedFormStampsEachAppendAndMakesItOneLine(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .environment("QUORVANEJNI_TRACE_DETAIL", "on")
                .steps(VERSION_COMMAND, "init", VERSION_COMMAND, "version").run().assertClean();

        String before = Texts.commandTrace(0, 4, SECOND, false);
        assertTrue(run.trace().startsWith(before), () -> "no stamps before quorvaneInit; " + run);
        Matcher line = STAMPED.matcher(run.trace().substring(before.length()));
        List<String> lines = new ArrayList<>();
        List<String> threads = new ArrayList<>();
        int end = 0;
        while (line.lookingAt()) {
            lines.add(line.group(4));
            threads.add(line.group(2) + " " + line.group(3));
            end = line.end();
            line.region(end, line.regionEnd());
        }
        assertEquals(run.trace().length() - before.length(), end, () -> "a line without its stamp; " + run);
        // The version text, traced with its first library's part, has no line
        // end of its own: here it gets one. (The lines only the detailed form
        // has are DetailedTraceTest's.)
        String version = new String(Packets.fromHex(run.outcome("version")), StandardCharsets.UTF_8);
        String texts = String.join("", lines);
        assertTrue(texts.startsWith(BridgeTexts.LOADER_START), run::toString);
        assertTrue(texts.endsWith(BridgeTexts.INIT_TRUE + COMMAND_TRACE
                + version.substring(0, version.indexOf("QuorvaneIR-2")) + "\n"), run::toString);
        assertEquals(1, threads.stream().distinct().count(), () -> "all from the driver's thread; " + run);
    }

    private static String read(Path file) throws IOException {
        return Files.exists(file) ? Files.readString(file, StandardCharsets.ISO_8859_1) : "";
    }
}
