package bench;

import java.util.Arrays;

import plugins.aen.AenRecordBuilder;
import plugins.aen.EventArguments;
import plugins.aen.LdGroup;
import plugins.aen.Progress;
import plugins.packet.SimControl;

/**
 * Event round trip, bridge against floor, three ways, each timed inside the process
 * from the moment the reporting thread enters the event callback until the handler
 * under test returns:
 * <ul>
 * <li>sim: the simulator reports one event at a time, each from a fresh thread of its
 * own (as a controller library does), while the callback loop idles in between;
 * <li>burst: the simulator reports 64 events at once from 64 threads; events per
 * second from the first callback entered to the last one returned;
 * <li>stream: one native thread reports events back to back.
 * </ul>
 * Both handlers get the same reporting thread: the simulator calls the bench's
 * timing callback, which forwards to the bridge's AENHandler or to the floor's.
 */
final class EventBench {
    static final int BURST = SimControl.MAX_REPORT_RECORDS;

    private final BenchSetup setup;
    private final int rounds;
    private final int simEvents;
    private final int bursts;
    private final int streamEvents;

    EventBench(BenchSetup setup, int rounds, int simEvents, int bursts, int streamEvents) {
        this.setup = setup;
        this.rounds = rounds;
        this.simEvents = simEvents;
        this.bursts = bursts;
        this.streamEvents = streamEvents;
    }

    static byte[] sampleRecord() {
        return new AenRecordBuilder().controllerId(BenchSetup.CTRL_ID).registrationId(0x48434E42)
                .sequenceNumber(7).timeStamp(0x2E000007).eventCode(0x67).locale(1).eventClass(-1)
                .arguments(new EventArguments.LdProgress(new LdGroup(2, 2), new Progress(32768, 95)))
                .description("Rebuild progress on LD 2").build();
    }

    /** The two handlers behind the timing callback. */
    enum Side { BRIDGE, FLOOR }

    /** Latencies (ns) and rates of one side in one round. */
    private record Round(double[] simNs, double burstPerSecond, double[] streamNs, double streamPerSecond) {
    }

    Results run(int aenHandler) {
        byte[] record = sampleRecord();
        Floor.setEventRecord(record);
        Reporter reporter = new Reporter(record);

        for (Side side : Side.values()) {
            select(side, aenHandler);
            reporter.simEvents(simEvents / 4);
            reporter.bursts(1);
            reporter.stream(streamEvents / 4);
        }

        Round[][] byRound = new Round[2][rounds];
        for (int round = 0; round < rounds; round++) {
            Side first = round % 2 == 0 ? Side.BRIDGE : Side.FLOOR;
            for (Side side : new Side[] {first, first == Side.BRIDGE ? Side.FLOOR : Side.BRIDGE}) {
                select(side, aenHandler);
                double[] sim = reporter.simEvents(simEvents);
                double burst = reporter.bursts(bursts);
                long begin = System.nanoTime();
                double[] stream = reporter.stream(streamEvents);
                double streamPerSecond = streamEvents * 1e9 / (System.nanoTime() - begin);
                byRound[side.ordinal()][round] = new Round(sim, burst, stream, streamPerSecond);
            }
            System.err.printf("events: round %d of %d done%n", round + 1, rounds);
        }

        Results results = new Results();
        for (Side side : Side.values()) {
            Round[] r = byRound[side.ordinal()];
            String prefix = "events." + side.name().toLowerCase();
            results.putTrials(prefix + ".sim_median_ns", perRound(r, x -> Stats.median(x.simNs)));
            results.put(prefix + ".sim_p99_ns", Stats.percentile(pool(r, true), 99));
            results.putTrials(prefix + ".burst_per_s", perRound(r, Round::burstPerSecond));
            results.putTrials(prefix + ".stream_median_ns", perRound(r, x -> Stats.median(x.streamNs)));
            results.put(prefix + ".stream_p99_ns", Stats.percentile(pool(r, false), 99));
            results.putTrials(prefix + ".stream_per_s", perRound(r, Round::streamPerSecond));
        }
        Round[] bridge = byRound[Side.BRIDGE.ordinal()];
        Round[] floor = byRound[Side.FLOOR.ordinal()];
        results.putTrials("events.ratio.sim_median", Stats.ratios(perRound(bridge, x -> Stats.median(x.simNs)),
                perRound(floor, x -> Stats.median(x.simNs))));
        results.putTrials("events.ratio.stream_median", Stats.ratios(perRound(bridge, x -> Stats.median(x.streamNs)),
                perRound(floor, x -> Stats.median(x.streamNs))));
        results.putTrials("events.ratio.burst_rate", Stats.ratios(perRound(bridge, Round::burstPerSecond),
                perRound(floor, Round::burstPerSecond)));
        results.put("events.rounds", rounds);
        results.put("events.sim_events_per_round", simEvents);
        results.put("events.bursts_per_round", bursts);
        results.put("events.stream_events_per_round", streamEvents);
        results.put("events.delivered", setup.delivered.get());
        return results;
    }

    static void select(Side side, int aenHandler) {
        if (side == Side.BRIDGE) {
            Floor.useBridgeHandler(aenHandler);
        } else {
            Floor.useFloorHandler();
        }
    }

    private static double[] perRound(Round[] rounds, java.util.function.ToDoubleFunction<Round> metric) {
        return Arrays.stream(rounds).mapToDouble(metric).toArray();
    }

    private static double[] pool(Round[] rounds, boolean sim) {
        return Arrays.stream(rounds).flatMapToDouble(r -> Arrays.stream(sim ? r.simNs : r.streamNs)).toArray();
    }

    /** Drives the simulator (or the stream) and reads back the timing callback's samples. */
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

        /** count events, one at a time, each from a fresh simulator thread; their latencies. */
        double[] simEvents(int count) {
            Floor.resetEventSamples(count);
            long deliveredBefore = setup.delivered.get();
            for (int i = 0; i < count; i++) {
                report(single);
            }
            return latencies(collect(count, deliveredBefore));
        }

        /** count bursts of 64 simultaneous events; the median events per second over the bursts. */
        double bursts(int count) {
            Floor.resetEventSamples(count * BURST);
            long deliveredBefore = setup.delivered.get();
            for (int i = 0; i < count; i++) {
                report(burst);
            }
            Samples samples = collect(count * BURST, deliveredBefore);
            double[] rates = new double[count];
            for (int b = 0; b < count; b++) {
                long first = Long.MAX_VALUE;
                long last = Long.MIN_VALUE;
                for (int i = b * BURST; i < (b + 1) * BURST; i++) {
                    first = Math.min(first, samples.entryNs[i]);
                    last = Math.max(last, samples.returnNs[i]);
                }
                rates[b] = BURST * 1e9 / (last - first);
            }
            return Stats.median(rates);
        }

        /** count events back to back from the calling thread; their latencies. */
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
