package bench;

import java.util.Arrays;

/**
 * Heap allocations per command and per event, bridge against floor, counted by the
 * preload library (bench/native/alloc_counter.cpp). Per command: the calls of the
 * commanding thread over many commands. Per event: the calls of all threads while
 * the handler under test runs, median over many events, so a stray allocation by a
 * background thread of the virtual machine does not count. Whatever the floor
 * allocates is the element copy that the virtual machine makes; what the bridge
 * allocates beyond that is its own.
 */
final class AllocationCheck {
    private final BenchSetup setup;
    private final int commands;
    private final int events;

    AllocationCheck(BenchSetup setup, int commands, int events) {
        this.setup = setup;
        this.commands = commands;
        this.events = events;
    }

    Results run(int aenHandler) {
        BenchSetup.require(Floor.threadAllocations() >= 0,
                "the allocation counter is not loaded (LD_PRELOAD=libqvbenchalloc.so)");
        Results results = new Results();
        byte[] packet = BenchSetup.newCommandPacket();
        for (CommandBench.Side side : new CommandBench.Side[] {CommandBench.Side.BRIDGE, CommandBench.Side.FLOOR}) {
            perCommand(side, packet, commands / 4);
            double perCommand = perCommand(side, packet, commands);
            results.put("alloc." + side.name().toLowerCase() + ".per_command", perCommand);
        }

        byte[] record = EventBench.sampleRecord();
        Floor.setEventRecord(record);
        byte[] single = plugins.sim.SimControl.reportEvents(BenchSetup.CTRL_ID, record).bytes();
        byte[] await = plugins.sim.SimControl.waitForEventThreads(BenchSetup.CTRL_ID, 30_000).bytes();
        // The floor's wait policy does not allocate; the spinning one is the floor of back to back.
        for (EventBench.Side side : new EventBench.Side[] {EventBench.Side.BRIDGE, EventBench.Side.SPIN}) {
            EventBench.select(side, aenHandler);
            String prefix = "alloc." + (side == EventBench.Side.BRIDGE ? "bridge" : "floor");
            Floor.resetEventSamples(events);
            Floor.reportBackToBack(events);
            results.put(prefix + ".per_event_stream", medianAllocations(events));
            Floor.resetEventSamples(events / 4);
            for (int i = 0; i < events / 4; i++) {
                BenchSetup.require(Floor.libraryCall(single) == 0 && Floor.libraryCall(await) == 0,
                        "the simulator did not report");
            }
            results.put(prefix + ".per_event_sim", medianAllocations(events / 4));
        }
        results.put("alloc.commands_counted", commands);
        results.put("alloc.events_counted", events);
        return results;
    }

    private double perCommand(CommandBench.Side side, byte[] packet, int count) {
        long before = Floor.threadAllocations();
        boolean all = true;
        for (int i = 0; i < count; i++) {
            all &= side == CommandBench.Side.BRIDGE ? setup.plugin.processNativeCommand(packet)
                    : setup.floor.processNativeCommand(packet);
        }
        long after = Floor.threadAllocations();
        BenchSetup.checkCommandResult(all, packet);
        return (double) (after - before) / count;
    }

    private static double medianAllocations(int expected) {
        EventBench.Samples samples = new EventBench.Samples(expected);
        int kept = Floor.eventSamples(samples.entryNs, samples.returnNs, samples.results, samples.allocations);
        BenchSetup.require(kept == expected, kept + " events counted, expected " + expected);
        return Stats.median(Arrays.stream(samples.allocations).asDoubleStream().toArray());
    }
}
