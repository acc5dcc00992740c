package bench;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

import plugins.QuorvanePlugin;
import plugins.packet.CommandPacket;
import plugins.packet.EventRegistration;

/**
 * Event round trip with the bridge in each isolation mode, and the channel floor beside
 * it. With the libraries in quorvanejni-host the event callback runs in another process
 * than the JVM, so the timing callback of {@link EventBench} (a function in the JVM)
 * cannot stand in front of it; instead the first-generation library is the bench's own
 * timed library ({@link TimedLibrary}), loaded wherever the bridge loads libraries. It
 * reports the events from the thread that runs its bench command, the JVM's in one mode
 * and the host's in the other, and times each from the call of the callback to its
 * return, as EventBench does: the same code takes the same times in both modes. It also
 * stamps each record, so pluginCallback tells how long the way there took.
 * <p>
 * Cases: isolated, one event after each quiet gap (the loop has gone to sleep before
 * every event), and back to back. Each round has a block per mode, and one for the
 * channel floor, in changing order; a mode's block starts the bridge again in that mode
 * (exit and init, registration, a new callback loop) and sends one warm-up batch. The
 * channel floor of a case is a pair of processes doing round trips of a 268-byte record
 * after the same gap, once per wait policy.
 */
final class HostEventBench {
    static final String[] MODES = {"none", "process"};
    private static final int ISOLATED_BATCH_MICROS = 50_000;
    private static final int ISOLATED_MIN_EVENTS = 5;
    private static final int WARM_UP_EVENTS = 5;
    private static final long LOOP_END_BOUND_MS = 10_000;

    /** A case of the table: its key, the gap before each event (0: back to back) and the events per batch. */
    private record Case(String key, int gapMicros, int events) {
    }

    private final QuorvanePlugin plugin = new QuorvanePlugin();
    private final ChannelFloor channel;
    private final int rounds;
    private final List<Case> cases = new ArrayList<>();
    private final byte[] record = EventBench.sampleRecord();

    /** Filled by pluginCallback: how long after its call each event reached Java, in ns. */
    private volatile long[] deliveryNs = new long[0];
    private final AtomicInteger delivered = new AtomicInteger();
    private Thread loop;

    HostEventBench(ChannelFloor channel, int rounds, int[] isolatedGapsMicros, int isolatedEvents, int streamEvents) {
        this.channel = channel;
        this.rounds = rounds;
        for (int gap : isolatedGapsMicros) {
            int events = Math.min(isolatedEvents, Math.max(ISOLATED_MIN_EVENTS, ISOLATED_BATCH_MICROS / gap));
            cases.add(new Case("isolated_" + gap + "us", gap, events));
        }
        cases.add(new Case("stream", 0, streamEvents));
        // One loop delivers one event at a time; the count is set after the time, so whoever
        // reads the count sees the times before it.
        plugin.setEventListener(delivery -> {
            long ns = System.nanoTime() - TimedLibrary.stamp(delivery);
            int index = delivered.get();
            long[] times = deliveryNs;
            if (index < times.length) {
                times[index] = ns;
            }
            delivered.set(index + 1);
        });
    }

    Results run() throws InterruptedException {
        int policies = ChannelFloor.POLICIES.length;
        // [case][mode][round][event], and the same for the deliveries and the channel floor's policies.
        double[][][][] ns = new double[cases.size()][MODES.length][rounds][];
        double[][][][] delivery = new double[cases.size()][MODES.length][rounds][];
        double[][][][] channelNs = new double[cases.size()][policies][rounds][];
        List<Integer> blocks = List.of(0, 1, 2);  // the two modes, then the channel floor
        for (int round = 0; round < rounds; round++) {
            for (int block : CommandBench.order(round, blocks)) {
                if (block < MODES.length) {
                    start(MODES[block]);
                    batch(WARM_UP_EVENTS, 0);
                    for (int c = 0; c < cases.size(); c++) {
                        ns[c][block][round] = batch(cases.get(c).events(), cases.get(c).gapMicros());
                        delivery[c][block][round] = Arrays.stream(deliveryNs).asDoubleStream().toArray();
                    }
                } else {
                    for (int c = 0; c < cases.size(); c++) {
                        for (int p = 0; p < policies; p++) {
                            channelNs[c][p][round] = channel.roundTrips(ChannelFloor.POLICIES[p],
                                    cases.get(c).events(), BenchSetup.RECORD_LENGTH, cases.get(c).gapMicros());
                        }
                    }
                }
            }
            if ((round + 1) % 10 == 0 || round + 1 == rounds) {
                System.err.printf("host events: round %d of %d done%n", round + 1, rounds);
            }
        }
        stopLoop();
        plugin.quorvaneExit();

        Results results = new Results();
        List<String> keys = new ArrayList<>();
        for (int c = 0; c < cases.size(); c++) {
            String prefix = "host_events." + cases.get(c).key();
            keys.add(cases.get(c).key());
            double[][] medians = new double[MODES.length][];
            for (int m = 0; m < MODES.length; m++) {
                medians[m] = medians(ns[c][m]);
                results.putTrials(prefix + "." + MODES[m] + ".median_ns", medians[m]);
                results.put(prefix + "." + MODES[m] + ".p99_ns", Stats.percentile(pool(ns[c][m]), 99));
                results.putTrials(prefix + "." + MODES[m] + ".delivery_ns", medians(delivery[c][m]));
            }
            double[][] channelMedians = new double[policies][];
            for (int p = 0; p < policies; p++) {
                channelMedians[p] = medians(channelNs[c][p]);
                results.putTrials(prefix + ".channel." + ChannelFloor.POLICIES[p] + "_ns", channelMedians[p]);
            }
            int best = CommandBench.bestPolicy(channelMedians);
            results.put(prefix + ".channel.policy", ChannelFloor.POLICIES[best]);
            results.putTrials(prefix + ".channel.best_ns", channelMedians[best]);
            results.put(prefix + ".channel.p99_ns", Stats.percentile(pool(channelNs[c][best]), 99));
            results.putTrials(prefix + ".ratio", Stats.ratios(medians[1], medians[0]));
            results.put(prefix + ".p99_ratio", Stats.percentile(pool(ns[c][1]), 99) / Stats.percentile(pool(ns[c][0]), 99));
            results.putTrials(prefix + ".channel_ratio",
                    Stats.ratios(medians[1], Stats.sums(medians[0], channelMedians[best])));
            results.put(prefix + ".events_per_batch", cases.get(c).events());
        }
        results.put("host_events.cases", String.join(",", keys));
        results.put("host_events.rounds", rounds);
        return results;
    }

    /** Starts the bridge again in a mode: a new session, the event registration, a new callback loop. */
    private void start(String mode) throws InterruptedException {
        stopLoop();
        BenchSetup.reinit(plugin, mode);
        CommandPacket registration = EventRegistration.create(BenchSetup.CTRL_ID);
        BenchSetup.require(plugin.processNativeCommand(registration.bytes()) && registration.status() == 0,
                "event registration in isolation mode " + mode + " failed");
        // Events reported before the loop parks wait for it: the warm-up batch needs no other sign.
        loop = new Thread(() -> plugin.startCallbackThread(new byte[BenchSetup.RECORD_LENGTH]), "bridge-callback-loop");
        loop.setDaemon(true);
        loop.start();
    }

    private void stopLoop() throws InterruptedException {
        if (loop == null) {
            return;
        }
        QuorvanePlugin.stopCallbackThread();
        loop.join(LOOP_END_BOUND_MS);
        BenchSetup.require(!loop.isAlive(), "the callback loop did not end within " + LOOP_END_BOUND_MS
                + " ms of stopCallbackThread");
        loop = null;
    }

    /** count events through the timed library, each after gapMicros; their round trips in ns. */
    private double[] batch(int count, int gapMicros) {
        deliveryNs = new long[count];
        delivered.set(0);
        byte[] packet = TimedLibrary.reportPacket(count, gapMicros, record);
        boolean returned = plugin.processNativeCommand(packet);
        BenchSetup.require(returned && CommandPacket.wrap(packet).status() == 0,
                "the timed library did not report: returned " + returned + ", status " + CommandPacket.wrap(packet).status()
                        + " (is bench/timed-library first on LD_LIBRARY_PATH?)");
        BenchSetup.require(delivered.get() == count, delivered.get() + " events reached pluginCallback, expected " + count);
        return TimedLibrary.latencies(packet, count);
    }

    private static double[] medians(double[][] batches) {
        return Arrays.stream(batches).mapToDouble(Stats::median).toArray();
    }

    private static double[] pool(double[][] batches) {
        return Arrays.stream(batches).flatMapToDouble(Arrays::stream).toArray();
    }
}
