package bench;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Locale;
import java.util.stream.Collectors;

import plugins.QuorvanePlugin;

/**
 * The side of a suite that {@link OtherJvm} runs in another JVM: the bridge of this JVM
 * (on a 64-bit JVM, with the libraries in quorvanejni-host) driven one block or trial at
 * a time by commands on standard input, one a line; each answer is one line on standard
 * error, after {@link #ANSWER}. Needs no floor library, which is 32-bit code.
 */
final class JvmServer {
    static final String ANSWER = "bench-answer ";

    private final QuorvanePlugin plugin = new QuorvanePlugin();
    private final WorkerPool workers;
    private final byte[][] packets;
    private final HostEventBench.Side events = new HostEventBench.Side();
    private boolean eventsRunning;

    private JvmServer(int maxThreads) {
        workers = new WorkerPool(maxThreads);
        packets = new byte[maxThreads][];
        for (int i = 0; i < maxThreads; i++) {
            packets[i] = BenchSetup.newCommandPacket();
        }
    }

    static void serve(int maxThreads) throws Exception {
        JvmServer server = new JvmServer(maxThreads);
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.US_ASCII));
        answer("ok");  // ready
        for (String line; (line = in.readLine()) != null;) {
            String[] words = line.trim().split(" ");
            try {
                answer("ok " + server.run(words));
            } catch (Exception e) {
                e.printStackTrace();
                answer("error " + e);
            }
        }
        server.end();
        server.workers.close();
    }

    private String run(String[] words) throws Exception {
        switch (words[0]) {
            case "commands-block" -> {
                end();
                BenchSetup.reinit(plugin, "process");
                workers.run(packets.length, index -> send(packets[index], CommandBench.WARM_UP_CALLS));
                return "";
            }
            case "commands-trial" -> {
                int threads = Integer.parseInt(words[1]);
                int calls = Integer.parseInt(words[2]);
                double ns = CommandBench.timedTrial(workers, Path.of("").toAbsolutePath(), threads, calls,
                        index -> BenchSetup.checkCommandResult(send(packets[index], calls), packets[index]));
                return String.format(Locale.ROOT, "%.1f", ns);
            }
            case "events-start" -> {
                end();
                events.start("process");
                eventsRunning = true;
                return "";
            }
            case "events-batch" -> {
                double[][] batch = events.batch(Integer.parseInt(words[1]), Integer.parseInt(words[2]),
                        Boolean.parseBoolean(words[3]));
                return text(batch[0]) + " ; " + text(batch[1]);
            }
            case "end" -> {
                end();
                return "";
            }
            default -> throw new IllegalArgumentException("unknown command " + words[0]);
        }
    }

    private boolean send(byte[] packet, int calls) {
        boolean all = true;
        for (int i = 0; i < calls; i++) {
            all &= plugin.processNativeCommand(packet);
        }
        return all;
    }

    private void end() throws InterruptedException {
        if (eventsRunning) {
            events.stop();
            eventsRunning = false;
        }
        plugin.quorvaneExit();
    }

    private static String text(double[] values) {
        return Arrays.stream(values).mapToObj(v -> String.format(Locale.ROOT, "%.0f", v)).collect(Collectors.joining(" "));
    }

    private static void answer(String text) {
        System.err.println(ANSWER + text);
        System.err.flush();
    }
}
