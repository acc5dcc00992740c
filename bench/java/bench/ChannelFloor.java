package bench;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.UncheckedIOException;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.concurrent.TimeUnit;

/**
 * The floor of the host channel: qv_channel_floor (bench/channel_floor/), a pair of
 * processes of the bench's own that hand a packet back and forth through shared memory
 * or pipes, started once and driven a trial at a time. It does only what any two
 * processes must do for a call: copy the packet over, wake the other, copy it back.
 */
final class ChannelFloor implements AutoCloseable {
    /** Ways to wait, each the best in some case; a case is set against its best one over the run. */
    static final String[] POLICIES = {"futex", "spin", "pipe"};

    private final Process process;
    private final Writer commands;
    private final BufferedReader answers;

    ChannelFloor(Path program) {
        try {
            process = new ProcessBuilder(program.toString()).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        } catch (IOException e) {
            throw new UncheckedIOException("cannot start " + program, e);
        }
        commands = new OutputStreamWriter(process.getOutputStream(), StandardCharsets.US_ASCII);
        answers = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.US_ASCII));
    }

    /** pairs pairs at once, calls round trips each, back to back: ns per round trip (wall time over calls). */
    double nsPerCall(String policy, int pairs, int calls, int bytes) {
        return run(policy, pairs, calls, bytes, 0, false)[0];
    }

    /** One pair, each round trip after gapMicros of quiet (0: back to back): ns of each round trip. */
    double[] roundTrips(String policy, int calls, int bytes, int gapMicros) {
        double[] answer = run(policy, 1, calls, bytes, gapMicros, true);
        return Arrays.copyOfRange(answer, 1, answer.length);
    }

    private double[] run(String policy, int pairs, int calls, int bytes, int gapMicros, boolean samples) {
        String answer;
        try {
            commands.write("run " + policy + " " + pairs + " " + calls + " " + bytes + " " + gapMicros + " "
                    + (samples ? 1 : 0) + "\n");
            commands.flush();
            answer = answers.readLine();
        } catch (IOException e) {
            throw new UncheckedIOException("qv_channel_floor is gone", e);
        }
        BenchSetup.require(answer != null && answer.startsWith("ok "), "qv_channel_floor answered " + answer);
        return Arrays.stream(answer.substring(3).trim().split(" ")).mapToDouble(Double::parseDouble).toArray();
    }

    @Override
    public void close() throws InterruptedException {
        try {
            commands.close();
        } catch (IOException e) {
            // already gone: nothing to end
        }
        if (!process.waitFor(10, TimeUnit.SECONDS)) {
            process.destroyForcibly();
        }
    }
}
