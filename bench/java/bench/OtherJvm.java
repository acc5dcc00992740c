package bench;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.UncheckedIOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * Another JVM (the 64-bit one, with the 64-bit bridge, which always runs the libraries in
 * quorvanejni-host) that runs its side of a suite one block or trial at a time, on
 * command: the suites interleave its trials with their own, round by round, so that
 * drift on a shared machine hits both JVMs alike. It runs {@link JvmServer} in its folder
 * (the host writes the trace file in the JVM's current folder), with its standard output
 * discarded like this JVM's; commands go down its standard input and answers come back on
 * its standard error, as lines that start with {@link JvmServer#ANSWER} (everything else
 * there is passed on). The bridge's named objects allow one instance at a time: the
 * caller ends its own session before a block of the other JVM, and that block ends its
 * session too.
 */
final class OtherJvm implements AutoCloseable {
    /** How to start the other JVM: its java, the folder of its bridge, and the class path (this JVM's). */
    record Launch(Path java, Path bridgeFolder) {
    }

    private final Process process;
    private final Writer commands;
    private final BufferedReader answers;

    OtherJvm(Launch launch, Path folder, int maxThreads) {
        List<String> command = new ArrayList<>(List.of(launch.java().toString(), "-XX:-UsePerfData", "-Xms128m",
                "-Xmx256m", "-Djava.library.path=" + launch.bridgeFolder(), "-cp", System.getProperty("java.class.path"),
                "bench.BenchMain", "--suite", "serve", "--max-threads", Integer.toString(maxThreads)));
        try {
            process = new ProcessBuilder(command).directory(folder.toFile())
                    .redirectOutput(ProcessBuilder.Redirect.DISCARD).start();
        } catch (IOException e) {
            throw new UncheckedIOException("cannot start " + launch.java(), e);
        }
        commands = new OutputStreamWriter(process.getOutputStream(), StandardCharsets.US_ASCII);
        answers = new BufferedReader(new InputStreamReader(process.getErrorStream(), StandardCharsets.UTF_8));
        answer("its start");
    }

    /** Starts its bridge's session and sends a few commands from every worker. */
    void startCommandBlock() {
        ask("commands-block");
    }

    /** ns per call on each of `threads` threads, `calls` commands each (as CommandBench's trials). */
    double commandTrial(int threads, int calls) {
        return Double.parseDouble(ask("commands-trial " + threads + " " + calls));
    }

    /** Starts its bridge's session with the event registration and a callback loop. */
    void startEventBlock() {
        ask("events-start");
    }

    /** As {@link HostEventBench.Side#batch}, there: {round trips, deliveries}, in ns. */
    double[][] eventBatch(int count, int gapMicros, boolean fromThread) {
        String[] parts = ask("events-batch " + count + " " + gapMicros + " " + fromThread).split(";");
        return new double[][] {numbers(parts[0]), numbers(parts[1])};
    }

    /** Ends its bridge's session (and its callback loop, if any). */
    void endBlock() {
        ask("end");
    }

    private String ask(String command) {
        try {
            commands.write(command + "\n");
            commands.flush();
        } catch (IOException e) {
            throw new UncheckedIOException("the other JVM is gone", e);
        }
        return answer(command);
    }

    /** The answer to `what`, after the lines before it are passed on to this JVM's standard error. */
    private String answer(String what) {
        try {
            for (String line; (line = answers.readLine()) != null;) {
                if (line.startsWith(JvmServer.ANSWER)) {
                    String answer = line.substring(JvmServer.ANSWER.length());
                    BenchSetup.require(answer.startsWith("ok"), "the other JVM answered " + answer + " to " + what);
                    return answer.substring(2).trim();
                }
                System.err.println(line);
            }
        } catch (IOException e) {
            throw new UncheckedIOException("the other JVM is gone", e);
        }
        throw new IllegalStateException("the other JVM ended during " + what);
    }

    private static double[] numbers(String text) {
        String trimmed = text.trim();
        return trimmed.isEmpty() ? new double[0] : Arrays.stream(trimmed.split(" ")).mapToDouble(Double::parseDouble).toArray();
    }

    @Override
    public void close() throws InterruptedException {
        try {
            commands.close();
        } catch (IOException e) {
            // already gone: nothing to end
        }
        if (!process.waitFor(20, TimeUnit.SECONDS)) {
            process.destroyForcibly();
        }
    }
}
