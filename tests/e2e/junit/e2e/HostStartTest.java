package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.api.io.TempDir;

/**
 * A host that cannot be started, in a copy of the bridge's folder: the host
 * missing, not executable, or unable to run because the system lacks the
 * 32-bit C library (its program interpreter is missing). quorvaneInit returns
 * false, the JVM ends normally, and the trace line and the init reason name
 * the host's path and the cause. Runs in process isolation only.
 */
class HostStartTest {
    static final String INTERPRETER = "/lib/ld-linux.so.2";

    /** Puts the host, or what stands in its place, at {@code target}. */
    interface HostInPlace {
        void make(Path host, Path target) throws IOException;
    }

    record Case(String name, HostInPlace host, String cause, int errno) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("missing", (host, target) -> { }, "not found", 2),
                new Case("not executable", (host, target) -> {
                    Files.copy(host, target);
                    Files.setPosixFilePermissions(target, PosixFilePermissions.fromString("rw-r--r--"));
                }, "not executable", 13),
                new Case("no 32-bit C library", HostStartTest::withMissingInterpreter,
                        "cannot run 32-bit programs here: the i386 C library (" + INTERPRETER + ") is missing", 2));
    }

    /** The 64-bit bridge starts the host whatever the setting says; the 32-bit one does as asked. */
    @Test
    void anIsolationOfNoneIsIgnoredByTheSixtyFourBitBridgeAlone(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).jvmOption("-Dquorvanejni.isolation=none")
                .steps("init", "host=pid", "exit").run().assertClean();

        boolean bridge64 = BuildPaths.DATA_MODEL.equals("64");
        assertEquals("true", run.outcome("init"), run::toString);
        assertEquals(bridge64, run.outcome("host").startsWith("pid "), "a host runs on the 64-bit bridge only; " + run);
        assertEquals(bridge64, run.trace().startsWith(String.format(BridgeTexts.HOST_ISOLATION_IGNORED_FORMAT, "none")),
                run::toString);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void aHostThatCannotBeStartedFailsInitWithItsPathAndCause(Case c, @TempDir Path dir) throws Exception {
        Path folder = Files.createDirectories(dir.resolve("bridge"));
        // The file itself, not its links: the bridge looks for its host beside it.
        Files.copy(BuildPaths.BRIDGE_DIR.resolve("libquorvanejni.so"), folder.resolve("libquorvanejni.so"));
        c.host.make(BuildPaths.BRIDGE_DIR.resolve("quorvanejni-host"), folder.resolve("quorvanejni-host"));

        ChildResult run = BridgeChild.in(dir.resolve("child")).libraries(IR, IR2).libraryPath(folder.toString())
                .steps("init", "reason").run().assertClean();

        String problem = folder.toRealPath().resolve("quorvanejni-host") + ": " + c.cause + " (errno " + c.errno + ")";
        assertEquals("false", run.outcome("init"), run::toString);
        assertEquals(String.format(BridgeTexts.HOST_NOT_STARTED_FORMAT, problem), run.trace(), run::toString);
        assertEquals("HOST | quorvanejni-host could not be started: " + problem, run.outcome("reason"), run::toString);
    }

    /** A copy of the host whose program interpreter is a file that does not exist. */
    private static void withMissingInterpreter(Path host, Path target) throws IOException {
        byte[] bytes = Files.readAllBytes(host);
        byte[] wanted = (INTERPRETER + "\0").getBytes(StandardCharsets.US_ASCII);
        int at = indexOf(bytes, wanted);
        assertTrue(at >= 0, "the host names no interpreter " + INTERPRETER);
        bytes[at + wanted.length - 2] = 'X';  // /lib/ld-linux.so.X
        Files.write(target, bytes);
        Files.setPosixFilePermissions(target, PosixFilePermissions.fromString("rwxr-xr-x"));
    }

    private static int indexOf(byte[] haystack, byte[] needle) {
        outer:
        for (int i = 0; i + needle.length <= haystack.length; i++) {
            for (int j = 0; j < needle.length; j++) {
                if (haystack[i + j] != needle[j]) {
                    continue outer;
                }
            }
            return i;
        }
        return -1;
    }
}
