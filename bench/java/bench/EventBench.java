package bench;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

import plugins.aen.AenRecordBuilder;
import plugins.aen.EventArguments;
import plugins.aen.LdGroup;
import plugins.aen.Progress;
import plugins.sim.SimControl;

/**
 * Event round trip, bridge against floor, in several cases, each timed inside the
 * process from the moment the reporting thread enters the event callback until the
 * handler under test returns:
 * <ul>
 * <li>isolated: one native thread reports one event after each quiet gap (several gap
 * lengths), so the callback loop has gone to sleep before every event: a controller
 * that reports seldom;
 * <li>sim: the simulator reports one event at a time, each from a fresh thread of its
 * own, the loop idle in between;
 * <li>burst: the simulator reports 64 events at once from 64 threads; time per event
 * from the first callback entered to the last one returned;
 * <li>stream: one native thread reports events back to back.
 * </ul>
 * Both handlers get the same reporting thread: the simulator calls the bench's
 * timing callback, which forwards to the bridge's AENHandler or to a floor's. The
 * floor has two wait policies (block at once; spin, then block), since each is the
 * cheapest in some case, and each case is set against its best one. Every callback
 * loop stays parked throughout; each case runs a batch for the bridge and two for
 * each floor policy, round after round in changing order, so drift hits all alike
 * and floor against floor shows the noise.
 */
final class EventBench {
    static final int BURST = SimControl.MAX_REPORT_RECORDS;
    /** A batch of isolated events lasts about this long at most (but has a few events at least). */
    private static final int ISOLATED_BATCH_MICROS = 50_000;
    private static final int ISOLATED_MIN_EVENTS = 5;

    /** The floor's wait policies, by the names used in the keys. */
    static final String[] POLICIES = {"no_spin", "spin"};

    /** The handlers behind the timing callback: the bridge's, and each floor instance's. */
    enum Side {
        BRIDGE(-1), NO_SPIN(0), NO_SPIN_AGAIN(1), SPIN(2), SPIN_AGAIN(3);

        final int instance;

        Side(int instance) {
            this.instance = instance;
        }

        /** The first floor run of a policy, against which the bridge is set. */
        static Side floorOf(int policy) {
            return policy == 0 ? NO_SPIN : SPIN;
        }

        /** The second floor run of a policy: the noise. */
        static Side againOf(int policy) {
            return policy == 0 ? NO_SPIN_AGAIN : SPIN_AGAIN;
        }

        String key() {
            return name().toLowerCase();
        }
    }

    /** One batch of a case: a time per event for each event (or one for the whole batch), in ns. */
    private interface Batch {
        double[] run();
    }

    /** A case of the table: its key and its batch. */
    private record Case(String key, Batch batch) {
    }

    private final BenchSetup setup;
    private final int rounds;
    private final List<Case> cases = new ArrayList<>();

    EventBench(BenchSetup setup, int rounds, int[] isolatedGapsMicros, int isolatedEvents, int simEvents, int bursts,
            int streamEvents) {
        this.setup = setup;
        this.rounds = rounds;
        byte[] record = sampleRecord();
        Floor.setEventRecord(record);
        Reporter reporter = new Reporter(record);
        for (int gap : isolatedGapsMicros) {
            int events = Math.min(isolatedEvents, Math.max(ISOLATED_MIN_EVENTS, ISOLATED_BATCH_MICROS / gap));
            cases.add(new Case("isolated_" + gap + "us", () -> reporter.isolated(events, gap)));
        }
        cases.add(new Case("sim", () -> reporter.simEvents(simEvents)));
        cases.add(new Case("burst", () -> reporter.bursts(bursts)));
        cases.add(new Case("stream", () -> reporter.stream(streamEvents)));
    }

    static byte[] sampleRecord() {
        return new AenRecordBuilder().controllerId(BenchSetup.CTRL_ID).registrationId(0x48434E42)
                .sequenceNumber(7).timeStamp(0x2E000007).eventCode(0x67).locale(1).eventClass(-1)
                .arguments(new EventArguments.LdProgress(new LdGroup(2, 2), new Progress(32768, 95)))
                .description("Rebuild progress on LD 2").build();
    }

    Results run(int aenHandler) {
        int sides = Side.values().length;
        for (Side side : Side.values()) {
            select(side, aenHandler);
            cases.forEach(c -> c.batch().run());
        }

        // [case][side][round][event]; each case runs one batch per side, in an order that changes by round.
        double[][][][] ns = new double[cases.size()][sides][rounds][];
        for (int round = 0; round < rounds; round++) {
            List<Side> order = CommandBench.order(round, List.of(Side.values()));
            for (int c = 0; c < cases.size(); c++) {
                for (Side side : order) {
                    select(side, aenHandler);
                    ns[c][side.ordinal()][round] = cases.get(c).batch().run();
                }
            }
            if ((round + 1) % 10 == 0 || round + 1 == rounds) {
                System.err.printf("events: round %d of %d done%n", round + 1, rounds);
            }
        }

        Results results = new Results();
        List<String> keys = new ArrayList<>();
        for (int c = 0; c < cases.size(); c++) {
            String prefix = "events." + cases.get(c).key();
            keys.add(cases.get(c).key());
            double[][] medians = new double[sides][];
            double[] p99 = new double[sides];
            for (Side side : Side.values()) {
                int s = side.ordinal();
                medians[s] = Arrays.stream(ns[c][s]).mapToDouble(Stats::median).toArray();
                p99[s] = Stats.percentile(pool(ns[c][s]), 99);
                results.putTrials(prefix + "." + side.key() + ".median_ns", medians[s]);
                results.put(prefix + "." + side.key() + ".p99_ns", p99[s]);
            }
            // The floor of a case is its best policy over the whole run, not the better one of each
            // round: picking per round would take the luckier of two noisy trials.
            int best = Stats.median(medians[Side.floorOf(0).ordinal()]) <= Stats.median(medians[Side.floorOf(1).ordinal()])
                    ? 0 : 1;
            int floor = Side.floorOf(best).ordinal();
            int again = Side.againOf(best).ordinal();
            int bridge = Side.BRIDGE.ordinal();
            results.put(prefix + ".floor_policy", POLICIES[best]);
            results.putTrials(prefix + ".ratio", Stats.ratios(medians[bridge], medians[floor]));
            results.putTrials(prefix + ".noise", Stats.ratios(medians[again], medians[floor]));
            double floorP99 = Math.min(p99[Side.floorOf(0).ordinal()], p99[Side.floorOf(1).ordinal()]);
            results.put(prefix + ".floor_p99_ns", floorP99);
            results.put(prefix + ".p99_ratio", p99[bridge] / floorP99);
            results.put(prefix + ".events_per_batch", ns[c][bridge][0].length);
        }
        results.put("events.cases", String.join(",", keys));
        results.put("events.rounds", rounds);
        results.put("events.delivered", setup.delivered.get());
        return results;
    }

    /** Points the timing callback at the side's handler. */
    static void select(Side side, int aenHandler) {
        if (side == Side.BRIDGE) {
            Floor.useBridgeHandler(aenHandler);
        } else {
            Floor.useFloorHandler(side.instance);
        }
    }

    private static double[] pool(double[][] rounds) {
        return Arrays.stream(rounds).flatMapToDouble(Arrays::stream).toArray();
    }

    /** Drives the simulator (or the reporting thread) and reads back the timing callback's samples. */
    final class Reporter {
        private final byte[] single;
        private final byte[] burst;
        private final byte[] await = SimControl.waitForEventThreads(BenchSetup.CTRL_ID, 30_000).bytes();

        Reporter(byte[] record) {
            single = SimControl.reportEvents(BenchSetup.CTRL_ID, record).bytes();
            byte[][] records = new byte[BURST][];
            Arrays.fill(records, record);
            burst = SimControl.reportEvents(BenchSetup.CTRL_ID, records).bytes();
        }

        /** count events from this thread, each after gapMicros of quiet; their latencies. */
        double[] isolated(int count, int gapMicros) {
            Floor.resetEventSamples(count);
            long deliveredBefore = setup.delivered.get();
            Floor.reportIsolated(count, gapMicros);
            return latencies(collect(count, deliveredBefore));
        }

        /** count events, one at a time, each from a fresh simulator thread; their latencies. */
        double[] simEvents(int count) {
            Floor.resetEventSamples(count);
            long deliveredBefore = setup.delivered.get();
            for (int i = 0; i < count; i++) {
                report(single);
            }
            return latencies(collect(count, deliveredBefore));
        }

        /** count bursts of 64 simultaneous events; for each, the time per event from first entry to last return. */
        double[] bursts(int count) {
            Floor.resetEventSamples(count * BURST);
            long deliveredBefore = setup.delivered.get();
            for (int i = 0; i < count; i++) {
                report(burst);
            }
            Samples samples = collect(count * BURST, deliveredBefore);
            double[] perEvent = new double[count];
            for (int b = 0; b < count; b++) {
                long first = Long.MAX_VALUE;
                long last = Long.MIN_VALUE;
                for (int i = b * BURST; i < (b + 1) * BURST; i++) {
                    first = Math.min(first, samples.entryNs[i]);
                    last = Math.max(last, samples.returnNs[i]);
                }
                perEvent[b] = (double) (last - first) / BURST;
            }
            return perEvent;
        }

        /** count events back to back from this thread; their latencies. */
        double[] stream(int count) {
            Floor.resetEventSamples(count);
            long deliveredBefore = setup.delivered.get();
            Floor.reportBackToBack(count);
            return latencies(collect(count, deliveredBefore));
        }

        private void report(byte[] packet) {
            BenchSetup.require(Floor.libraryCall(packet) == 0, "the simulator did not report");
            BenchSetup.require(Floor.libraryCall(await) == SimControl.WAIT_DONE, "the simulator's event threads hang");
        }

        private Samples collect(int expected, long deliveredBefore) {
            Samples samples = new Samples(expected);
            int kept = Floor.eventSamples(samples.entryNs, samples.returnNs, samples.results, samples.allocations);
            BenchSetup.require(kept == expected, kept + " events timed, expected " + expected);
            for (int result : samples.results) {
                BenchSetup.require(result == 1, "a handler returned " + result + ", not 1");
            }
            long delivered = setup.delivered.get() - deliveredBefore;
            BenchSetup.require(delivered == expected, delivered + " events reached pluginCallback, expected " + expected);
            return samples;
        }

        private double[] latencies(Samples samples) {
            double[] ns = new double[samples.entryNs.length];
            for (int i = 0; i < ns.length; i++) {
                ns[i] = samples.returnNs[i] - samples.entryNs[i];
            }
            return ns;
        }
    }

    /** The timing callback's samples, copied out. */
    static final class Samples {
        final long[] entryNs;
        final long[] returnNs;
        final int[] results;
        final int[] allocations;

        Samples(int count) {
            entryNs = new long[count];
            returnNs = new long[count];
            results = new int[count];
            allocations = new int[count];
        }
    }
}
