package e2e;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;

/**
 * What a finished child left behind. Byte outputs are decoded as ISO-8859-1,
 * one char per byte, so string equality is byte equality and failures show
 * readable diffs.
 */
public record ChildResult(Path dir, int exitCode, String stdout, String stderr, String trace,
        String simLog, List<String> results) {

    static final String JNI_WARNING = "WARNING in native method";

    static ChildResult collect(Path dir, int exitCode) throws IOException {
        return new ChildResult(dir, exitCode, bytes(dir.resolve("stdout.bin")),
                bytes(dir.resolve("stderr.txt")), bytes(dir.resolve("cwd/quorvanejnidebug.txt")),
                bytes(dir.resolve("sim.log")), readResults(dir));
    }

    static List<String> readResults(Path dir) throws IOException {
        Path file = dir.resolve("results.txt");
        return Files.exists(file) ? Files.readAllLines(file, StandardCharsets.UTF_8) : List.of();
    }

    /** A missing file reads as empty. */
    private static String bytes(Path file) throws IOException {
        return Files.exists(file) ? new String(Files.readAllBytes(file), StandardCharsets.ISO_8859_1) : "";
    }

    public boolean traceFileExists() {
        return Files.exists(dir.resolve("cwd/quorvanejnidebug.txt"));
    }

    /** Exit 0, every step ran without a Java exception, and -Xcheck:jni stayed silent. */
    public ChildResult assertClean() {
        assertEquals(0, exitCode, () -> "child exit code; " + this);
        assertFalse(stdout.contains(JNI_WARNING), () -> "-Xcheck:jni warning on stdout; " + this);
        assertFalse(stderr.contains(JNI_WARNING), () -> "-Xcheck:jni warning on stderr; " + this);
        assertFalse(results.stream().anyMatch(line -> line.contains(" threw ")),
                () -> "a step threw; " + this);
        assertFalse(results.stream().anyMatch(line -> line.equals("await timeout") || line.equals("simlog timeout")),
                () -> "what a step of the child waited for did not happen; " + this);
        return this;
    }

    /** The reported outcomes of every run of the named step, in order. */
    public List<String> outcomes(String step) {
        return results.stream()
                .filter(line -> line.startsWith(step + " "))
                .map(line -> line.substring(step.length() + 1))
                .collect(Collectors.toList());
    }

    /** The outcome of a step that ran exactly once. */
    public String outcome(String step) {
        List<String> found = outcomes(step);
        assertEquals(1, found.size(), () -> "runs of step " + step + "; " + this);
        return found.get(0);
    }

    @Override
    public String toString() {
        return "child in " + dir + " exit " + exitCode + "\n--- results\n" + String.join("\n", results)
                + "\n--- stderr\n" + stderr + "\n--- stdout\n" + stdout + "\n--- trace\n" + trace
                + "\n--- sim log\n" + simLog;
    }
}
