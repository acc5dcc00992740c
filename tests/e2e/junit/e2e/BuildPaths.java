package e2e;

import java.nio.file.Path;

/** Build outputs, handed in by CMake as system properties of the test JVM. */
final class BuildPaths {
    static final Path JAVA = path("qv.java");
    /** A JVM of the other data model, which cannot load this bridge. */
    static final Path JAVA_OTHER = path("qv.java.other");
    /** The bridge's data model, "32" or "64". */
    static final String DATA_MODEL = required("qv.data.model");
    /** Starts a child with a lock folder of its own (tests/isolation/private_names.cpp). */
    static final Path PRIVATE_NAMES = path("qv.private.names");
    static final Path BRIDGE_DIR = path("qv.bridge.dir");
    static final Path SIM_DIR = path("qv.sim.dir");
    static final Path SIM_NOENTRY_DIR = path("qv.sim.noentry.dir");
    /** A first-generation library that needs a library no search path holds. */
    static final Path NEEDS_ABSENT_DIR = path("qv.needs.absent.dir");
    static final String CHILD_CLASSPATH = required("qv.child.classpath");
    /** The driver with plugin classes that lack a usable pluginCallback. */
    static final String CHILD_STUB_CLASSPATH = required("qv.child.stub.classpath");
    /**
     * Where the children run the controller libraries: "process" for the bridge's
     * host process, null (or "none") for the JVM itself. The whole suite runs once
     * in each mode, with the same expected texts.
     */
    static final String ISOLATION = System.getProperty("qv.isolation");

    private BuildPaths() {
    }

    private static Path path(String property) {
        return Path.of(required(property));
    }

    private static String required(String property) {
        String value = System.getProperty(property);
        if (value == null) {
            throw new IllegalStateException("system property " + property + " is not set");
        }
        return value;
    }
}
