package bench;

import java.util.Arrays;

import plugins.aen.AenRecordBuilder;
import plugins.aen.EventArguments;
import plugins.aen.LdGroup;
import plugins.aen.Progress;
import plugins.sim.SimControl;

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
 * timing callback, which forwards to the bridge's AENHandler or to the floor's. Both
 * callback loops stay parked throughout; every mode runs a batch for the bridge, one
 * for the floor and a second one for the floor, round after round in changing order,
 * so drift hits all alike and floor against floor shows the noise.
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

    /**
     * The handlers behind the timing callback; FLOOR_AGAIN is the floor once more, with a loop
     * thread of its own, to show the noise (thread placement included).
     */
    enum Side { BRIDGE, FLOOR, FLOOR_AGAIN }

    Results run(int aenHandler) {
        byte[] record = sampleRecord();
        Floor.setEventRecord(record);
        Reporter reporter = new Reporter(record);

        for (Side side : Side.values()) {
            select(side, aenHandler);
            reporter.simEvents(simEvents);
            reporter.bursts(1);
            reporter.stream(streamEvents);
        }

        // [side][round]; each mode runs one batch per side, in an order that changes by round.
        int sides = Side.values().length;
        double[][][] sim = new double[sides][rounds][];
        double[][] burst = new double[sides][rounds];
        double[][][] stream = new double[sides][rounds][];
        double[][] streamRate = new double[sides][rounds];
        for (int round = 0; round < rounds; round++) {
            java.util.List<Side> order = CommandBench.order(round, java.util.List.of(Side.values()));
            for (Side side : order) {
                select(side, aenHandler);
                sim[side.ordinal()][round] = reporter.simEvents(simEvents);
            }
            for (Side side : order) {
                select(side, aenHandler);
                burst[side.ordinal()][round] = reporter.bursts(bursts);
            }
            for (Side side : order) {
                select(side, aenHandler);
                long begin = System.nanoTime();
                stream[side.ordinal()][round] = reporter.stream(streamEvents);
                streamRate[side.ordinal()][round] = streamEvents * 1e9 / (System.nanoTime() - begin);
            }
            if ((round + 1) % 10 == 0 || round + 1 == rounds) {
                System.err.printf("events: round %d of %d done%n", round + 1, rounds);
            }
        }

        Results results = new Results();
        double[][] simMedians = new double[sides][];
        double[][] streamMedians = new double[sides][];
        for (Side side : Side.values()) {
            int s = side.ordinal();
            String prefix = "events." + side.name().toLowerCase();
            simMedians[s] = Arrays.stream(sim[s]).mapToDouble(Stats::median).toArray();
            streamMedians[s] = Arrays.stream(stream[s]).mapToDouble(Stats::median).toArray();
            results.putTrials(prefix + ".sim_median_ns", simMedians[s]);
            results.put(prefix + ".sim_pooled_median_ns", Stats.median(pool(sim[s])));
            results.put(prefix + ".sim_p99_ns", Stats.percentile(pool(sim[s]), 99));
            results.putTrials(prefix + ".burst_per_s", burst[s]);
            results.putTrials(prefix + ".stream_median_ns", streamMedians[s]);
            results.put(prefix + ".stream_pooled_median_ns", Stats.median(pool(stream[s])));
            results.put(prefix + ".stream_p99_ns", Stats.percentile(pool(stream[s]), 99));
            results.putTrials(prefix + ".stream_per_s", streamRate[s]);
        }
        int b = Side.BRIDGE.ordinal();
        int f = Side.FLOOR.ordinal();
        results.putTrials("events.ratio.sim_median", Stats.ratios(simMedians[b], simMedians[f]));
        results.putTrials("events.ratio.stream_median", Stats.ratios(streamMedians[b], streamMedians[f]));
        results.putTrials("events.ratio.burst_rate", Stats.ratios(burst[b], burst[f]));
        results.putTrials("events.ratio.stream_rate", Stats.ratios(streamRate[b], streamRate[f]));
        int again = Side.FLOOR_AGAIN.ordinal();
        results.putTrials("events.noise.sim_median", Stats.ratios(simMedians[again], simMedians[f]));
        results.putTrials("events.noise.stream_median", Stats.ratios(streamMedians[again], streamMedians[f]));
        results.putTrials("events.noise.burst_rate", Stats.ratios(burst[again], burst[f]));
        results.putTrials("events.noise.stream_rate", Stats.ratios(streamRate[again], streamRate[f]));
        results.put("events.rounds", rounds);
        results.put("events.sim_events_per_round", simEvents);
        results.put("events.bursts_per_round", bursts);
        results.put("events.stream_events_per_round", streamEvents);
        results.put("events.delivered", setup.delivered.get());
        return results;
    }

    /** Points the timing callback at the side's handler; the second floor run has a floor instance of its own. */
    static void select(Side side, int aenHandler) {
        switch (side) {
            case BRIDGE -> Floor.useBridgeHandler(aenHandler);
            case FLOOR -> Floor.useFloorHandler(0);
            case FLOOR_AGAIN -> Floor.useFloorHandler(1);
        }
    }

    private static double[] pool(double[][] rounds) {
        return Arrays.stream(rounds).flatMapToDouble(Arrays::stream).toArray();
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
