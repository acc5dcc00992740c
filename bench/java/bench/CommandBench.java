package bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Command round trip: ns per processNativeCommand at 1, 2, 4 and 8 Java threads,
 * each with its own array, for the bridge and for the floor, with the trace file in
 * each of the given directories (the process changes into each in turn). Trials of
 * every configuration are interleaved round by round, bridge, floor and a second floor
 * trial back to back in changing order, so drift on a shared machine hits all alike;
 * the second floor trial against the first shows how far the ratios can be trusted.
 */
final class CommandBench {
    static final int[] THREAD_COUNTS = {1, 2, 4, 8};
    private static final String TRACE_FILE = "quorvanejnidebug.txt";

    /** FLOOR_AGAIN is a second floor trial in every round: floor against floor shows the harness's noise. */
    enum Side { BRIDGE, FLOOR, FLOOR_AGAIN }

    private final BenchSetup setup;
    private final List<String[]> directories;  // {label, absolute path}
    private final int rounds;
    private final long trialTargetNs;
    private final int[] threadCounts;
    /** One array per worker, reused by every trial; one pool of threads for the whole run. */
    private final byte[][] packets;
    private final WorkerPool workers;

    CommandBench(BenchSetup setup, List<String[]> directories, int rounds, long trialTargetNs, int[] threadCounts) {
        this.setup = setup;
        this.directories = directories;
        this.rounds = rounds;
        this.trialTargetNs = trialTargetNs;
        this.threadCounts = threadCounts;
        int most = java.util.Arrays.stream(threadCounts).max().orElse(1);
        packets = new byte[most][];
        for (int i = 0; i < most; i++) {
            packets[i] = BenchSetup.newCommandPacket();
        }
        workers = new WorkerPool(most);
    }

    Results run() throws Exception {
        int configs = directories.size() * threadCounts.length;
        int[] callsPerThread = new int[configs];
        for (int d = 0; d < directories.size(); d++) {
            enter(directories.get(d));
            for (int t = 0; t < threadCounts.length; t++) {
                callsPerThread[d * threadCounts.length + t] = calibrate(directories.get(d), threadCounts[t]);
            }
        }

        double[][][] ns = new double[configs][Side.values().length][rounds];
        for (int round = 0; round < rounds; round++) {
            for (int d = 0; d < directories.size(); d++) {
                enter(directories.get(d));
                for (int t = 0; t < threadCounts.length; t++) {
                    int config = d * threadCounts.length + t;
                    for (Side side : order(round)) {
                        ns[config][side.ordinal()][round] =
                                trial(directories.get(d), side, threadCounts[t], callsPerThread[config]);
                    }
                }
            }
            if ((round + 1) % 5 == 0 || round + 1 == rounds) {
                System.err.printf("commands: round %d of %d done%n", round + 1, rounds);
            }
        }
        workers.close();

        Results results = new Results();
        for (int d = 0; d < directories.size(); d++) {
            String label = directories.get(d)[0];
            for (int t = 0; t < threadCounts.length; t++) {
                int config = d * threadCounts.length + t;
                String prefix = "commands." + label + ".t" + threadCounts[t];
                double[] bridge = ns[config][Side.BRIDGE.ordinal()];
                double[] floor = ns[config][Side.FLOOR.ordinal()];
                results.putTrials(prefix + ".bridge_ns", bridge);
                results.putTrials(prefix + ".floor_ns", floor);
                results.putTrials(prefix + ".ratio", Stats.ratios(bridge, floor));
                results.putTrials(prefix + ".noise", Stats.ratios(ns[config][Side.FLOOR_AGAIN.ordinal()], floor));
                results.put(prefix + ".calls_per_thread", callsPerThread[config]);
                // Scaling: ns per call at this thread count over ns per call at one thread.
                double[] bridgeOne = ns[d * threadCounts.length][Side.BRIDGE.ordinal()];
                double[] floorOne = ns[d * threadCounts.length][Side.FLOOR.ordinal()];
                results.put(prefix + ".bridge_scaling", Stats.median(bridge) / Stats.median(bridgeOne));
                results.put(prefix + ".floor_scaling", Stats.median(floor) / Stats.median(floorOne));
            }
        }
        results.put("commands.rounds", rounds);
        results.put("commands.trace_bytes_per_command", BenchSetup.traceBytesPerCommand());
        results.put("commands.packet_bytes", BenchSetup.newCommandPacket().length);
        return results;
    }

    /** The order of the sides in a round: all six orders in turn, so no side always goes first. */
    static <T> List<T> order(int round, List<T> sides) {
        int first = round % sides.size();
        List<T> rotated = new ArrayList<>();
        for (int i = 0; i < sides.size(); i++) {
            rotated.add(sides.get((first + i) % sides.size()));
        }
        if (round / sides.size() % 2 == 1) {
            java.util.Collections.reverse(rotated);
        }
        return rotated;
    }

    private static List<Side> order(int round) {
        return order(round, List.of(Side.values()));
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
        long[][] times = workers.run(threads, index -> {
            byte[] packet = packets[index];
            boolean returned = side == Side.BRIDGE ? runBridge(packet, calls) : runFloor(packet, calls);
            BenchSetup.checkCommandResult(returned, packet);
        });
        checkTrace(trace, (long) threads * calls);
        long first = Long.MAX_VALUE;
        long last = Long.MIN_VALUE;
        for (long[] t : times) {
            first = Math.min(first, t[0]);
            last = Math.max(last, t[1]);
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

    /** "label=path" options as {label, absolute path}. */
    static List<String[]> parseDirectories(List<String> options) {
        List<String[]> directories = new ArrayList<>();
        for (String option : options) {
            int equals = option.indexOf('=');
            BenchSetup.require(equals > 0, "a directory is given as label=path, not " + option);
            String path = Path.of(option.substring(equals + 1)).toAbsolutePath().toString();
            directories.add(new String[] {option.substring(0, equals), path});
        }
        return directories;
    }
}
