package bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;

/**
 * Command round trip: ns per processNativeCommand at 1, 2, 4 and 8 Java threads,
 * each with its own array, for the bridge and for the floor, with the trace file in
 * each of the given directories (the process changes into each in turn). Trials of
 * every configuration are interleaved round by round, bridge and floor back to back
 * in alternating order, so drift on a shared machine hits both alike.
 */
final class CommandBench {
    static final int[] THREAD_COUNTS = {1, 2, 4, 8};
    private static final String TRACE_FILE = "quorvanejnidebug.txt";

    enum Side { BRIDGE, FLOOR }

    private final BenchSetup setup;
    private final List<String[]> directories;  // {label, absolute path}
    private final int rounds;
    private final long trialTargetNs;

    CommandBench(BenchSetup setup, List<String[]> directories, int rounds, long trialTargetNs) {
        this.setup = setup;
        this.directories = directories;
        this.rounds = rounds;
        this.trialTargetNs = trialTargetNs;
    }

    Results run() throws Exception {
        int configs = directories.size() * THREAD_COUNTS.length;
        int[] callsPerThread = new int[configs];
        for (int d = 0; d < directories.size(); d++) {
            enter(directories.get(d));
            for (int t = 0; t < THREAD_COUNTS.length; t++) {
                callsPerThread[d * THREAD_COUNTS.length + t] = calibrate(directories.get(d), THREAD_COUNTS[t]);
            }
        }

        double[][][] ns = new double[configs][2][rounds];
        for (int round = 0; round < rounds; round++) {
            for (int d = 0; d < directories.size(); d++) {
                enter(directories.get(d));
                for (int t = 0; t < THREAD_COUNTS.length; t++) {
                    int config = d * THREAD_COUNTS.length + t;
                    Side first = round % 2 == 0 ? Side.BRIDGE : Side.FLOOR;
                    Side second = first == Side.BRIDGE ? Side.FLOOR : Side.BRIDGE;
                    for (Side side : new Side[] {first, second}) {
                        ns[config][side.ordinal()][round] =
                                trial(directories.get(d), side, THREAD_COUNTS[t], callsPerThread[config]);
                    }
                }
            }
            System.err.printf("commands: round %d of %d done%n", round + 1, rounds);
        }

        Results results = new Results();
        for (int d = 0; d < directories.size(); d++) {
            String label = directories.get(d)[0];
            for (int t = 0; t < THREAD_COUNTS.length; t++) {
                int config = d * THREAD_COUNTS.length + t;
                String prefix = "commands." + label + ".t" + THREAD_COUNTS[t];
                double[] bridge = ns[config][Side.BRIDGE.ordinal()];
                double[] floor = ns[config][Side.FLOOR.ordinal()];
                results.putTrials(prefix + ".bridge_ns", bridge);
                results.putTrials(prefix + ".floor_ns", floor);
                results.putTrials(prefix + ".ratio", Stats.ratios(bridge, floor));
                results.put(prefix + ".calls_per_thread", callsPerThread[config]);
                // Scaling: ns per call at this thread count over ns per call at one thread.
                double[] bridgeOne = ns[d * THREAD_COUNTS.length][Side.BRIDGE.ordinal()];
                double[] floorOne = ns[d * THREAD_COUNTS.length][Side.FLOOR.ordinal()];
                results.put(prefix + ".bridge_scaling", Stats.median(bridge) / Stats.median(bridgeOne));
                results.put(prefix + ".floor_scaling", Stats.median(floor) / Stats.median(floorOne));
            }
        }
        results.put("commands.rounds", rounds);
        results.put("commands.trace_bytes_per_command", BenchSetup.traceBytesPerCommand());
        results.put("commands.packet_bytes", BenchSetup.newCommandPacket().length);
        return results;
    }

    private static void enter(String[] directory) {
        BenchSetup.require(Floor.changeDirectory(directory[1]), "cannot change into " + directory[1]);
    }

    /** Warms both sides up and picks the calls per thread that make a trial last about trialTargetNs. */
    private int calibrate(String[] directory, int threads) throws Exception {
        int calls = 500;
        double nsPerCall = 0;
        for (int i = 0; i < 3; i++) {
            nsPerCall = trial(directory, Side.BRIDGE, threads, calls);
            trial(directory, Side.FLOOR, threads, calls);
        }
        return (int) Math.max(200, Math.min(200_000, trialTargetNs / nsPerCall));
    }

    /** One trial: ns per call on each thread (wall time of the slowest thread over its calls). */
    private double trial(String[] directory, Side side, int threads, int calls) throws Exception {
        Path trace = Path.of(directory[1], TRACE_FILE);
        Files.deleteIfExists(trace);
        CyclicBarrier start = new CyclicBarrier(threads);
        long[] begin = new long[threads];
        long[] end = new long[threads];
        Throwable[] failure = new Throwable[1];
        Thread[] workers = new Thread[threads];
        for (int i = 0; i < threads; i++) {
            final int index = i;
            workers[i] = new Thread(() -> {
                try {
                    byte[] packet = BenchSetup.newCommandPacket();
                    start.await();
                    begin[index] = System.nanoTime();
                    boolean returned = side == Side.BRIDGE ? runBridge(packet, calls) : runFloor(packet, calls);
                    end[index] = System.nanoTime();
                    BenchSetup.checkCommandResult(returned, packet);
                } catch (Throwable e) {
                    synchronized (failure) {
                        failure[0] = e;
                    }
                }
            }, "command-worker-" + i);
            workers[i].start();
        }
        for (Thread worker : workers) {
            worker.join();
        }
        if (failure[0] != null) {
            throw new IllegalStateException("command trial failed", failure[0]);
        }
        checkTrace(trace, (long) threads * calls);
        long first = Long.MAX_VALUE;
        long last = Long.MIN_VALUE;
        for (int i = 0; i < threads; i++) {
            first = Math.min(first, begin[i]);
            last = Math.max(last, end[i]);
        }
        return (double) (last - first) / calls;
    }

    private boolean runBridge(byte[] packet, int calls) {
        boolean all = true;
        for (int i = 0; i < calls; i++) {
            all &= setup.plugin.processNativeCommand(packet);
        }
        return all;
    }

    private boolean runFloor(byte[] packet, int calls) {
        boolean all = true;
        for (int i = 0; i < calls; i++) {
            all &= setup.floor.processNativeCommand(packet);
        }
        return all;
    }

    /** Every command left its four texts, whole: the file has exactly their bytes. */
    private static void checkTrace(Path trace, long commands) throws IOException {
        long expected = commands * BenchSetup.traceBytesPerCommand();
        long actual = Files.size(trace);
        BenchSetup.require(actual == expected, "trace file " + trace + " has " + actual + " bytes, expected " + expected);
    }

    static List<String[]> parseDirectories(List<String> specs) {
        List<String[]> directories = new ArrayList<>();
        for (String spec : specs) {
            int equals = spec.indexOf('=');
            BenchSetup.require(equals > 0, "a directory is given as label=path, not " + spec);
            directories.add(new String[] {spec.substring(0, equals), Path.of(spec.substring(equals + 1)).toAbsolutePath().toString()});
        }
        return directories;
    }
}
