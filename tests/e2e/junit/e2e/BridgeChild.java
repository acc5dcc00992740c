package e2e;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * One scenario in a child JVM of its own: the bridge keeps its state per
 * process and its standard output is only flushed at exit, so nothing else can
 * observe it exactly. Each child gets its own working directory (where the
 * trace file lands), its own library folder and its own simulator files.
 */
public final class BridgeChild {
    static final long TIMEOUT_SECONDS = 30;

    private final Path dir;
    private final List<Library> libraries = new ArrayList<>();
    private final List<String> steps = new ArrayList<>();
    /** The simulator reads its scenario file at load; an empty one means its defaults. */
    private String scenario = "";
    private Path namesFolder;
    private final Map<String, String> environment = new HashMap<>();
    private String classpath = BuildPaths.CHILD_CLASSPATH;
    private Path java = BuildPaths.JAVA;
    private String libraryPath = BuildPaths.BRIDGE_DIR.toString();
    private final List<String> jvmOptions = new ArrayList<>();
    private boolean stdoutPipe;
    private boolean readOnlyCwd;

    private BridgeChild(Path dir) {
        this.dir = dir;
    }

    /** A child whose files all live under {@code dir}. */
    public static BridgeChild in(Path dir) {
        return new BridgeChild(dir);
    }

    public BridgeChild libraries(Library... wanted) {
        libraries.addAll(List.of(wanted));
        return this;
    }

    /** Simulator scenario text; without one the simulator runs with its defaults. */
    public BridgeChild scenario(String text) {
        scenario = text;
        return this;
    }

    /** An environment variable of the child (LANG, LC_ALL, ...). */
    public BridgeChild environment(String name, String value) {
        environment.put(name, value);
        return this;
    }

    public BridgeChild steps(String... more) {
        steps.addAll(List.of(more));
        return this;
    }

    /**
     * The folder for the bridge's named objects, mounted over the lock root in
     * the home for this child (qv_private_names). Children that should see each
     * other's objects share one; by default every child has a fresh one, so
     * that parallel tests do not refuse each other as second instances.
     */
    public BridgeChild namesFolder(Path shared) {
        namesFolder = shared;
        return this;
    }

    /** Plugin classes whose pluginCallback is missing (QuorvanePlugin) or of the wrong type (QuorvaneIRPlugin). */
    public BridgeChild withoutPluginCallback() {
        classpath = BuildPaths.CHILD_STUB_CLASSPATH;
        return this;
    }

    /** Another JVM for the child, for instance a 64-bit one. */
    public BridgeChild java(Path executable) {
        java = executable;
        return this;
    }

    /** The child's java.library.path, the bridge's folder by default. */
    public BridgeChild libraryPath(String path) {
        libraryPath = path;
        return this;
    }

    /** Further JVM options, such as a system property. */
    public BridgeChild jvmOption(String option) {
        jvmOptions.add(option);
        return this;
    }

    /**
     * The child's current folder read-only, as a bind mount in the child's own mount
     * namespace (root ignores a folder's mode), so no trace file can be written.
     */
    public BridgeChild readOnlyCurrentFolder() {
        readOnlyCwd = true;
        return this;
    }

    /**
     * Standard output a pipe that nobody reads until the test calls
     * {@link Running#drainStdout()}, instead of a file.
     */
    public BridgeChild stdoutPipe() {
        stdoutPipe = true;
        return this;
    }

    /** Runs the child to its end; a child that outlives the time limit fails the test. */
    public ChildResult run() throws IOException, InterruptedException {
        Running running = start();
        running.closeInput();
        return running.finish();
    }

    public Running start() throws IOException {
        Files.createDirectories(dir);
        Path libs = Files.createDirectories(dir.resolve("libs"));
        for (Library library : libraries) {
            if (!Files.isRegularFile(library.file())) {
                throw new IllegalStateException("controller library not built: " + library.file());
            }
            Files.createSymbolicLink(libs.resolve(library.fileName), library.file());
        }
        Path cwd = Files.createDirectories(dir.resolve("cwd"));
        Files.writeString(scenarioFile(), scenario, StandardCharsets.UTF_8);
        List<String> command = new ArrayList<>(List.of(BuildPaths.PRIVATE_NAMES.toString()));
        if (namesFolder != null) {
            command.addAll(List.of("--share", namesFolder.toString()));
        }
        if (readOnlyCwd) {
            // Inside qv_private_names's namespace; cd again so the JVM stands on the mount.
            command.addAll(List.of("sh", "-c", "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\""
                    + " && cd \"$0\" && exec \"$@\"", cwd.toString()));
        }
        command.addAll(List.of(
                // No perf data: its file is named by the pid, which a JVM in another pid
                // namespace sharing /tmp may hold, and its warning would land in stdout.
                java.toString(), "-Xcheck:jni", "-XX:-UsePerfData",
                "-Djava.library.path=" + libraryPath,
                "-De2e.results=" + resultsFile()));
        if (BuildPaths.ISOLATION != null) {
            command.add("-Dquorvanejni.isolation=" + BuildPaths.ISOLATION);
        }
        command.addAll(jvmOptions);
        command.addAll(List.of("-cp", classpath, "e2e.driver.BridgeDriver"));
        command.addAll(steps);
        ProcessBuilder builder = new ProcessBuilder(command)
                .directory(cwd.toFile())
                .redirectOutput(stdoutPipe ? ProcessBuilder.Redirect.PIPE
                        : ProcessBuilder.Redirect.to(dir.resolve("stdout.bin").toFile()))
                .redirectError(dir.resolve("stderr.txt").toFile());
        builder.environment().put("LD_LIBRARY_PATH", libs.toString());
        builder.environment().put("QUORVANE_SIM_SCENARIO", scenarioFile().toString());
        builder.environment().put("QUORVANE_SIM_LOG", dir.resolve("sim.log").toString());
        builder.environment().putAll(environment);
        return new Running(dir, builder.start());
    }

    /** A folder for the lock files of children that share it (qv_private_names --share). */
    public static Path privateFolder(Path path) throws IOException {
        Files.createDirectories(path);
        Files.setPosixFilePermissions(path, PosixFilePermissions.fromString("rwx------"));
        return path;
    }

    /**
     * Root's lock folder as the bridge in a child sees it: the shared names
     * folder is mounted there, and the lock files lie in it directly.
     */
    public static final Path LOCK_FOLDER_SEEN_BY_CHILD = Path.of("/run/quorvanejni");

    private Path scenarioFile() {
        return dir.resolve("scenario.txt");
    }

    private Path resultsFile() {
        return dir.resolve("results.txt");
    }

    /** A started child: a test may wait for a step, then release, kill or finish it. */
    public static final class Running {
        private final Path dir;
        private final Process process;

        private Thread drain;

        Running(Path dir, Process process) {
            this.dir = dir;
            this.process = process;
        }

        /** Waits until the driver has reported a line starting with {@code prefix}. */
        public void awaitResult(String prefix) throws IOException, InterruptedException {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(TIMEOUT_SECONDS);
            while (ChildResult.readResults(dir).stream().noneMatch(line -> line.startsWith(prefix))) {
                if (!process.isAlive() || System.nanoTime() > deadline) {
                    process.destroyForcibly().waitFor();
                    throw new AssertionError("child never reported '" + prefix + "'; files in " + dir);
                }
                Thread.sleep(20);
            }
        }

        /**
         * Starts reading the child's standard output pipe ({@link BridgeChild#stdoutPipe()})
         * into stdout.bin, where {@link #finish()} finds it, up to its end.
         */
        public void drainStdout() {
            Thread reader = new Thread(() -> {
                try (InputStream in = process.getInputStream()) {
                    Files.copy(in, dir.resolve("stdout.bin"), StandardCopyOption.REPLACE_EXISTING);
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
            }, "stdout drain");
            reader.setDaemon(true);
            reader.start();
            drain = reader;
        }

        /** Ends the driver's park step (stdin reaches its end). */
        public void closeInput() throws IOException {
            process.getOutputStream().close();
        }

        /** SIGKILL: nothing of the bridge runs any more, buffered output is lost. */
        public ChildResult kill() throws IOException, InterruptedException {
            process.destroyForcibly().waitFor();
            return ChildResult.collect(dir, process.exitValue());
        }

        public ChildResult finish() throws IOException, InterruptedException {
            if (!process.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS)) {
                process.destroyForcibly().waitFor();
                throw new AssertionError("child still running after " + TIMEOUT_SECONDS
                        + " s, killed; files in " + dir);
            }
            if (drain != null) {
                drain.join(TimeUnit.SECONDS.toMillis(TIMEOUT_SECONDS));
                if (drain.isAlive()) {
                    throw new AssertionError("the child's standard output never ended; files in " + dir);
                }
            }
            return ChildResult.collect(dir, process.exitValue());
        }
    }
}
