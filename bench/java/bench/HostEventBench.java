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
 * every event), and back to back, from the thread of the bench command; and the same
 * after one gap and back to back from a thread of the library's own, which prints its
 * dumps where a library's event threads do. Each round has a block per mode, one for the 64-bit
 * JVM when there is one ({@link OtherJvm}: the same in its own process, with its
 * bridge), and one for the channel floor, in changing order; a mode's block starts the
 * bridge again in that mode (init, registration, a new callback loop), sends one warm-up
 * batch, and ends with a stop and an exit. The channel floor of a case is a pair of
 * processes doing round trips of a 268-byte record after the same gap, once per wait
 * policy.
 */
final class HostEventBench {
    static final String[] MODES = {"none", "process"};
    private static final int ISOLATED_BATCH_MICROS = 50_000;
    private static final int ISOLATED_MIN_EVENTS = 5;
    private static final int WARM_UP_EVENTS = 5;
    private static final long LOOP_END_BOUND_MS = 10_000;

    /**
     * A case of the table: its key, the gap before each event (0: back to back), the events per batch, and
     * whether they come from a thread of the library's own instead of the one that runs the bench command.
     */
    private record Case(String key, int gapMicros, int events, boolean fromThread) {
    }

    private final Side side = new Side();
    private final ChannelFloor channel;
    private final OtherJvm jvm64;  // null: no 64-bit block
    private final int rounds;
    private final List<Case> cases = new ArrayList<>();

    HostEventBench(ChannelFloor channel, OtherJvm jvm64, int rounds, int[] isolatedGapsMicros, int isolatedEvents,
            int streamEvents) {
        this.channel = channel;
        this.jvm64 = jvm64;
        this.rounds = rounds;
        for (int gap : isolatedGapsMicros) {
            cases.add(new Case("isolated_" + gap + "us", gap, isolatedBatch(gap, isolatedEvents), false));
        }
        cases.add(new Case("stream", 0, streamEvents, false));
        // From a library thread, as a controller's events usually come: the 2 ms gap (or the first), and back to back.
        int gap = Arrays.stream(isolatedGapsMicros).filter(g -> g == 2000).findFirst().orElse(isolatedGapsMicros[0]);
        cases.add(new Case("thread_isolated_" + gap + "us", gap, isolatedBatch(gap, isolatedEvents), true));
        cases.add(new Case("thread_stream", 0, streamEvents, true));
    }

    private static int isolatedBatch(int gapMicros, int isolatedEvents) {
        return Math.min(isolatedEvents, Math.max(ISOLATED_MIN_EVENTS, ISOLATED_BATCH_MICROS / gapMicros));
    }

    /**
     * The bridge of this JVM driven through the timed library: a session in one isolation mode with the event
     * registration and a callback loop, and batches of events.
     */
    static final class Side {
        private final QuorvanePlugin plugin = new QuorvanePlugin();
        private final byte[] record = EventBench.sampleRecord();
        /** Filled by pluginCallback: how long after its call each event reached Java, in ns. */
        private volatile long[] deliveryNs = new long[0];
        private final AtomicInteger delivered = new AtomicInteger();
        private Thread loop;

        Side() {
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

        /** Starts the bridge again in a mode: a new session, the event registration, a new callback loop, a warm-up. */
        void start(String mode) throws InterruptedException {
            stopLoop();
            BenchSetup.reinit(plugin, mode);
            CommandPacket registration = EventRegistration.create(BenchSetup.CTRL_ID);
            BenchSetup.require(plugin.processNativeCommand(registration.bytes()) && registration.status() == 0,
                    "event registration in isolation mode " + mode + " failed");
            // Events reported before the loop parks wait for it: the warm-up batch needs no other sign.
            loop = new Thread(() -> plugin.startCallbackThread(new byte[BenchSetup.RECORD_LENGTH]), "bridge-callback-loop");
            loop.setDaemon(true);
            loop.start();
            batch(WARM_UP_EVENTS, 0, false);
        }

        /** Ends the loop and the session. */
        void stop() throws InterruptedException {
            stopLoop();
            plugin.quorvaneExit();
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

        /**
         * count events through the timed library, each after gapMicros, from the command's thread or a library
         * thread: {round trips, deliveries}, in ns.
         */
        double[][] batch(int count, int gapMicros, boolean fromThread) {
            deliveryNs = new long[count];
            delivered.set(0);
            byte[] packet = TimedLibrary.reportPacket(count, gapMicros, record, fromThread);
            boolean returned = plugin.processNativeCommand(packet);
            BenchSetup.require(returned && CommandPacket.wrap(packet).status() == 0,
                    "the timed library did not report: returned " + returned + ", status "
                            + CommandPacket.wrap(packet).status() + " (is bench/timed-library first on LD_LIBRARY_PATH?)");
            BenchSetup.require(delivered.get() == count, delivered.get() + " events reached pluginCallback, expected " + count);
            return new double[][] {TimedLibrary.latencies(packet, count), Arrays.stream(deliveryNs).asDoubleStream().toArray()};
        }
    }

    Results run() throws InterruptedException {
        int policies = ChannelFloor.POLICIES.length;
        int sides = MODES.length + (jvm64 == null ? 0 : 1);
        // [case][side][round][event], and the same for the deliveries and the channel floor's policies; the
        // sides are the two modes here, then the 64-bit JVM's.
        double[][][][] ns = new double[cases.size()][sides][rounds][];
        double[][][][] delivery = new double[cases.size()][sides][rounds][];
        double[][][][] channelNs = new double[cases.size()][policies][rounds][];
        List<Integer> blocks = java.util.stream.IntStream.rangeClosed(0, sides).boxed().toList();  // sides, then the channel floor
        for (int round = 0; round < rounds; round++) {
            for (int block : CommandBench.order(round, blocks)) {
                if (block < sides) {
                    if (block < MODES.length) {
                        side.start(MODES[block]);
                    } else {
                        jvm64.startEventBlock();
                    }
                    for (int c = 0; c < cases.size(); c++) {
                        Case k = cases.get(c);
                        double[][] batch = block < MODES.length ? side.batch(k.events(), k.gapMicros(), k.fromThread())
                                : jvm64.eventBatch(k.events(), k.gapMicros(), k.fromThread());
                        ns[c][block][round] = batch[0];
                        delivery[c][block][round] = batch[1];
                    }
                    if (block < MODES.length) {
                        side.stop();
                    } else {
                        jvm64.endBlock();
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

        Results results = new Results();
        List<String> keys = new ArrayList<>();
        for (int c = 0; c < cases.size(); c++) {
            String prefix = "host_events." + cases.get(c).key();
            keys.add(cases.get(c).key());
            double[][] medians = new double[sides][];
            for (int m = 0; m < sides; m++) {
                String name = m < MODES.length ? MODES[m] : CommandBench.MODE_64;
                medians[m] = medians(ns[c][m]);
                results.putTrials(prefix + "." + name + ".median_ns", medians[m]);
                results.put(prefix + "." + name + ".p99_ns", Stats.percentile(pool(ns[c][m]), 99));
                results.putTrials(prefix + "." + name + ".delivery_ns", medians(delivery[c][m]));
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
            if (jvm64 != null) {
                results.putTrials(prefix + ".jvm64_ratio", Stats.ratios(medians[2], medians[0]));
                results.putTrials(prefix + ".jvm64_vs_process", Stats.ratios(medians[2], medians[1]));
                results.put(prefix + ".jvm64_p99_ratio",
                        Stats.percentile(pool(ns[c][2]), 99) / Stats.percentile(pool(ns[c][0]), 99));
                results.putTrials(prefix + ".jvm64_channel_ratio",
                        Stats.ratios(medians[2], Stats.sums(medians[0], channelMedians[best])));
            }
            results.put(prefix + ".events_per_batch", cases.get(c).events());
        }
        results.put("host_events.cases", String.join(",", keys));
        results.put("host_events.rounds", rounds);
        results.put("host_events.jvm64", jvm64 == null ? "no" : "yes");
        return results;
    }

    private static double[] medians(double[][] batches) {
        return Arrays.stream(batches).mapToDouble(Stats::median).toArray();
    }

    private static double[] pool(double[][] batches) {
        return Arrays.stream(batches).flatMapToDouble(Arrays::stream).toArray();
    }
}
