package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * Where the plugin classes look for the bridge, and what they say when it cannot
 * be loaded: every attempt with its error, the JVM's data model and the OS, on
 * every construction rather than a NoClassDefFoundError after the first.
 */
class BridgeLoaderTest {
    static final String FAILED = "The quorvanejni bridge could not be loaded. Tried: |   1. ";
    static final String PROPERTY = "-Dquorvanejni.library.file=";

    @Test
    void missingBridgeIsExplainedAtEveryConstruction(@TempDir Path dir) throws Exception {
        Path empty = Files.createDirectories(dir.resolve("empty"));
        ChildResult run = BridgeChild.in(dir).libraryPath(empty.toString())
                .steps("available", "init", "class=plain", "init", "class=ir", "init")
                .run();

        String available = run.outcome("available");
        assertTrue(available.startsWith("false " + FAILED + "System.loadLibrary(\"quorvanejni\"), the file"
                + " libquorvanejni.so in java.library.path=" + empty + ": no quorvanejni in java.library.path"),
                run::toString);
        assertTrue(available.contains(" | JVM: " + BuildPaths.DATA_MODEL + "-bit (sun.arch.data.model="
                + BuildPaths.DATA_MODEL + "): it loads the " + BuildPaths.DATA_MODEL + "-bit bridge"), run::toString);
        assertTrue(available.contains(" | OS: Linux "), run::toString);
        String explanation = available.substring("false ".length());
        assertEquals(List.of("threw java.lang.UnsatisfiedLinkError: " + explanation,
                "threw java.lang.UnsatisfiedLinkError: " + explanation,
                "threw java.lang.UnsatisfiedLinkError: " + explanation), run.outcomes("init"), run::toString);
        assertEquals("", run.stdout(), run::toString);
    }

    @Test
    void aJvmOfTheOtherDataModelIsToldWhichBridgeItNeeds(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).java(BuildPaths.JAVA_OTHER).steps("available", "init").run();

        boolean bridge64 = BuildPaths.DATA_MODEL.equals("64");
        String other = bridge64 ? "32" : "64";
        String available = run.outcome("available");
        assertTrue(available.startsWith("false " + FAILED + "System.loadLibrary(\"quorvanejni\")"), run::toString);
        assertTrue(available.contains("wrong ELF class: ELFCLASS" + BuildPaths.DATA_MODEL), run::toString);
        assertTrue(available.contains(" | JVM: " + other + "-bit (sun.arch.data.model=" + other + "): it loads the "
                + other + "-bit bridge"), run::toString);
        assertTrue(available.contains(" | OS: Linux ") && available.endsWith(bridge64 ? " (i386)" : " (amd64)"),
                run::toString);
        assertTrue(run.outcome("init").startsWith("threw java.lang.UnsatisfiedLinkError: " + FAILED), run::toString);
    }

    /** The named file is loaded from anywhere; a named file that fails is reported, then the library path serves. */
    @Test
    void systemPropertyNamesTheBridgeFile(@TempDir Path dir) throws Exception {
        Path bridge = BuildPaths.BRIDGE_DIR.resolve("libquorvanejni.so");
        ChildResult named = BridgeChild.in(dir.resolve("named")).libraries(IR, IR2)
                .libraryPath(Files.createDirectories(dir.resolve("empty")).toString())
                .jvmOption(PROPERTY + bridge).steps("available", "init").run().assertClean();
        assertEquals(List.of("true"), named.outcomes("available"), named::toString);
        assertEquals("true", named.outcome("init"), named::toString);

        Path missing = dir.resolve("nowhere/libquorvanejni.so");
        ChildResult fallback = BridgeChild.in(dir.resolve("fallback")).libraries(IR, IR2)
                .jvmOption(PROPERTY + missing).steps("available").run().assertClean();
        assertEquals("true", fallback.outcome("available"), fallback::toString);
        assertTrue(fallback.stderr().contains("WARNING: The bridge named by quorvanejni.library.file could not be"
                + " loaded; quorvanejni was loaded from java.library.path instead"), fallback::toString);

        ChildResult neither = BridgeChild.in(dir.resolve("neither"))
                .libraryPath(Files.createDirectories(dir.resolve("empty2")).toString())
                .jvmOption(PROPERTY + missing).steps("available").run();
        assertTrue(neither.outcome("available").startsWith("false " + FAILED + "System.load(\"" + missing
                + "\") (system property quorvanejni.library.file): Can't load library: " + missing + " |   2. "
                + "System.loadLibrary(\"quorvanejni\")"), neither::toString);
    }
}
