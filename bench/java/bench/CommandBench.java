package bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.IntConsumer;

/**
 * Command round trip: ns per processNativeCommand at 1, 2, 4 and 8 Java threads,
 * each with its own array, for the bridge and for the floor, with the trace file in
 * each of the given directories (the process changes into each in turn), and with the
 * bridge in each of the given isolation modes. Trials of every configuration are
 * interleaved round by round, so drift on a shared machine hits all alike: in each
 * round and directory one block per mode, in changing order, each started with a
 * quorvaneInit there (quorvanejni-host takes the JVM's current folder at init); in
 * the in-process block the bridge, the floor and a second floor trial, in changing
 * order (the second floor trial against the first shows how far the ratios can be
 * trusted), in the process block the bridge and the floor once more (that floor
 * against the in-process block's shows the same for ratios across the two blocks).
 * With a channel floor, each round ends with its trials: as many pairs of processes
 * as threads, doing round trips of a packet of the same size, once per wait policy.
 * The jvm64 mode is a block of the 64-bit JVM of the directory ({@link OtherJvm}):
 * this JVM ends its session, the other JVM runs the bridge's trials while this one runs
 * its floor once more (floor against the in-process block's floor is the noise there).
 */
final class CommandBench {
    static final int[] THREAD_COUNTS = {1, 2, 4, 8};
    /** The block of the 64-bit JVM, run by {@link OtherJvm}. */
    static final String MODE_64 = "jvm64";
    private static final String TRACE_FILE = "quorvanejnidebug.txt";

    /**
     * FLOOR_AGAIN is a second floor trial in every round: floor against floor shows the harness's noise.
     * HOST is the bridge with the libraries in quorvanejni-host, FLOOR_BESIDE_HOST the floor in that block.
     * HOST64 is the 64-bit bridge in the other JVM (always with the host), FLOOR_BESIDE_HOST64 the floor here
     * while that block runs.
     */
    enum Side {
        BRIDGE("none"), FLOOR("none"), FLOOR_AGAIN("none"), HOST("process"), FLOOR_BESIDE_HOST("process"),
        HOST64(MODE_64), FLOOR_BESIDE_HOST64(MODE_64);

        final String mode;

        Side(String mode) {
            this.mode = mode;
        }

        static List<Side> of(String mode) {
            return java.util.Arrays.stream(values()).filter(side -> side.mode.equals(mode)).toList();
        }
    }

    /** Commands per thread that each block starts with, untimed: a new host makes its lanes then. */
    static final int WARM_UP_CALLS = 50;

    private final BenchSetup setup;
    private final List<String[]> directories;  // {label, absolute path}
    private final int rounds;
    private final long trialTargetNs;
    private final int[] threadCounts;
    private final List<String> modes;
    private final ChannelFloor channel;  // null: no channel floor
    /** The 64-bit JVM of each directory (label), started there; empty without the 64-bit block. */
    private final Map<String, OtherJvm> otherJvms = new LinkedHashMap<>();
    /** One array per worker, reused by every trial; one pool of threads for the whole run. */
    private final byte[][] packets;
    private final WorkerPool workers;

    CommandBench(BenchSetup setup, List<String[]> directories, int rounds, long trialTargetNs, int[] threadCounts,
            List<String> modes, ChannelFloor channel, OtherJvm.Launch jvm64) {
        BenchSetup.require(!modes.contains(MODE_64) || jvm64 != null, "the " + MODE_64 + " block needs --jvm64");
        this.setup = setup;
        this.modes = modes;
        this.channel = channel;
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
        if (modes.contains(MODE_64)) {
            for (String[] directory : directories) {
                otherJvms.put(directory[0], new OtherJvm(jvm64, Path.of(directory[1]), most));
            }
        }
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

        // The other JVMs compile their command path as this one did while it calibrated.
        for (int d = 0; d < directories.size(); d++) {
            OtherJvm jvm = otherJvms.get(directories.get(d)[0]);
            if (jvm == null) {
                continue;
            }
            setup.plugin.quorvaneExit();
            jvm.startCommandBlock();
            for (int t = 0; t < threadCounts.length; t++) {
                for (int i = 0; i < 3; i++) {
                    jvm.commandTrial(threadCounts[t], 500);
                }
            }
            jvm.endBlock();
        }

        int policies = ChannelFloor.POLICIES.length;
        int[][] channelCalls = new int[threadCounts.length][policies];
        if (channel != null) {
            for (int t = 0; t < threadCounts.length; t++) {
                for (int p = 0; p < policies; p++) {
                    channelCalls[t][p] = calibrateChannel(ChannelFloor.POLICIES[p], threadCounts[t]);
                }
            }
        }

        double[][][] ns = new double[configs][Side.values().length][rounds];
        double[][][] channelNs = new double[threadCounts.length][policies][rounds];
        for (int round = 0; round < rounds; round++) {
            for (int d = 0; d < directories.size(); d++) {
                enter(directories.get(d));
                for (String mode : order(round, modes)) {
                    startBlock(directories.get(d), mode);
                    for (int t = 0; t < threadCounts.length; t++) {
                        int config = d * threadCounts.length + t;
                        for (Side side : order(round, Side.of(mode))) {
                            ns[config][side.ordinal()][round] =
                                    trial(directories.get(d), side, threadCounts[t], callsPerThread[config]);
                        }
                    }
                    if (mode.equals(MODE_64)) {
                        otherJvms.get(directories.get(d)[0]).endBlock();
                    }
                }
            }
            if (channel != null) {
                for (int t = 0; t < threadCounts.length; t++) {
                    for (int p : order(round, java.util.stream.IntStream.range(0, policies).boxed().toList())) {
                        channelNs[t][p][round] = channel.nsPerCall(ChannelFloor.POLICIES[p], threadCounts[t],
                                channelCalls[t][p], BenchSetup.newCommandPacket().length);
                    }
                }
            }
            if ((round + 1) % 5 == 0 || round + 1 == rounds) {
                System.err.printf("commands: round %d of %d done%n", round + 1, rounds);
            }
        }
        workers.close();
        for (OtherJvm jvm : otherJvms.values()) {
            jvm.close();
        }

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
                if (modes.contains("process")) {
                    double[] host = ns[config][Side.HOST.ordinal()];
                    double[] hostOne = ns[d * threadCounts.length][Side.HOST.ordinal()];
                    results.putTrials(prefix + ".host_ns", host);
                    results.putTrials(prefix + ".host_ratio", Stats.ratios(host, bridge));
                    results.putTrials(prefix + ".host_noise",
                            Stats.ratios(ns[config][Side.FLOOR_BESIDE_HOST.ordinal()], floor));
                    results.put(prefix + ".host_scaling", Stats.median(host) / Stats.median(hostOne));
                    results.putTrials(prefix + ".host_added_ns", Stats.differences(host, bridge));
                    if (channel != null) {
                        double[] best = channelNs[t][bestPolicy(channelNs[t])];
                        results.putTrials(prefix + ".host_channel_ratio", Stats.ratios(host, Stats.sums(bridge, best)));
                    }
                }
                if (modes.contains(MODE_64)) {
                    double[] host64 = ns[config][Side.HOST64.ordinal()];
                    double[] host64One = ns[d * threadCounts.length][Side.HOST64.ordinal()];
                    results.putTrials(prefix + ".host64_ns", host64);
                    results.putTrials(prefix + ".host64_ratio", Stats.ratios(host64, bridge));
                    results.putTrials(prefix + ".host64_noise",
                            Stats.ratios(ns[config][Side.FLOOR_BESIDE_HOST64.ordinal()], floor));
                    results.put(prefix + ".host64_scaling", Stats.median(host64) / Stats.median(host64One));
                    if (modes.contains("process")) {
                        results.putTrials(prefix + ".host64_vs_host",
                                Stats.ratios(host64, ns[config][Side.HOST.ordinal()]));
                    }
                    if (channel != null) {
                        double[] best = channelNs[t][bestPolicy(channelNs[t])];
                        results.putTrials(prefix + ".host64_channel_ratio",
                                Stats.ratios(host64, Stats.sums(bridge, best)));
                    }
                }
            }
        }
        if (channel != null) {
            for (int t = 0; t < threadCounts.length; t++) {
                String prefix = "commands.channel.t" + threadCounts[t];
                for (int p = 0; p < policies; p++) {
                    results.putTrials(prefix + "." + ChannelFloor.POLICIES[p] + "_ns", channelNs[t][p]);
                }
                int best = bestPolicy(channelNs[t]);
                results.put(prefix + ".policy", ChannelFloor.POLICIES[best]);
                results.putTrials(prefix + ".best_ns", channelNs[t][best]);
            }
        }
        results.put("commands.modes", String.join(",", modes));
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

    /** The policy with the lowest median over the run: picking per round would take the luckier of noisy trials. */
    static int bestPolicy(double[][] byPolicy) {
        int best = 0;
        for (int p = 1; p < byPolicy.length; p++) {
            if (Stats.median(byPolicy[p]) < Stats.median(byPolicy[best])) {
                best = p;
            }
        }
        return best;
    }

    /**
     * Starts the bridge again in a mode, here, and lets every worker send a few commands through it; or, for
     * the 64-bit block, ends the session here and lets the other JVM of the directory do the same.
     */
    private void startBlock(String[] directory, String mode) throws Exception {
        if (mode.equals(MODE_64)) {
            setup.plugin.quorvaneExit();
            otherJvms.get(directory[0]).startCommandBlock();
            return;
        }
        BenchSetup.reinit(setup.plugin, mode);
        workers.run(packets.length, index -> runBridge(packets[index], WARM_UP_CALLS));
    }

    private static void enter(String[] directory) {
        BenchSetup.require(Floor.changeDirectory(directory[1]), "cannot change into " + directory[1]);
    }

    /** Picks the round trips per pair that make a channel floor trial last about trialTargetNs. */
    private int calibrateChannel(String policy, int pairs) {
        double nsPerCall = 0;
        for (int i = 0; i < 3; i++) {
            nsPerCall = channel.nsPerCall(policy, pairs, 200, BenchSetup.newCommandPacket().length);
        }
        return (int) Math.max(200, Math.min(200_000, trialTargetNs / nsPerCall));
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
        if (side == Side.HOST64) {
            return otherJvms.get(directory[0]).commandTrial(threads, calls);
        }
        return timedTrial(workers, Path.of(directory[1]), threads, calls, index -> {
            byte[] packet = packets[index];
            boolean returned = side == Side.BRIDGE || side == Side.HOST ? runBridge(packet, calls) : runFloor(packet, calls);
            BenchSetup.checkCommandResult(returned, packet);
        });
    }

    /**
     * Runs task(index) on `threads` workers at once, each sending `calls` commands with the trace file in
     * `directory`: ns per call on each thread (wall time of the slowest thread over its calls).
     */
    static double timedTrial(WorkerPool workers, Path directory, int threads, int calls, IntConsumer task)
            throws IOException {
        Path trace = directory.resolve(TRACE_FILE);
        Files.deleteIfExists(trace);
        long[][] times = workers.run(threads, task);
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
