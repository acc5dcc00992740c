package bench;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Turns the outputs of one benchmark run (the suites' key files, the strace counts,
 * the Google Benchmark CSV, the machine description) into the table
 * (latest.md) and the data of the chart (commands.dat).
 *
 * <pre>java bench.Report WORK_DIR RESULTS_DIR</pre>
 */
public final class Report {
    private static final double COMMAND_RATIO_TARGET = 1.05;
    private static final double EVENT_RATIO_TARGET = 1.10;
    /** The bridge with the libraries in quorvanejni-host against the bridge with them in the JVM. */
    private static final double HOST_COMMAND_TARGET_ONE_THREAD = 1.5;
    private static final double HOST_COMMAND_TARGET_EIGHT_THREADS = 1.25;
    private static final double HOST_EVENT_TARGET = 2.0;
    /** Scaling "matches" when the bridge's growth from 1 to 8 threads is within this of the floor's. */
    private static final double SCALING_TOLERANCE = 1.05;

    private final Map<String, String> keys = new LinkedHashMap<>();
    private final Path work;
    private final StringBuilder md = new StringBuilder();
    private final List<String> verdicts = new ArrayList<>();

    private Report(Path work) {
        this.work = work;
        for (String name : new String[] {"machine", "commands", "events", "host_events", "allocations", "syscalls"}) {
            Path file = work.resolve(name + ".keys");
            if (Files.exists(file)) {
                keys.putAll(Results.readFrom(file));
            }
        }
    }

    public static void main(String[] args) throws IOException {
        if (args.length != 2) {
            throw new IllegalArgumentException("usage: bench.Report WORK_DIR RESULTS_DIR");
        }
        Report report = new Report(Path.of(args[0]));
        Path results = Path.of(args[1]);
        Files.writeString(results.resolve("latest.md"), report.markdown(), StandardCharsets.UTF_8);
        Files.writeString(results.resolve("commands.dat"), report.chartData(), StandardCharsets.UTF_8);
    }

    private String markdown() throws IOException {
        line("# Benchmarks: the bridge against the floor of its mandated work");
        line("");
        line("Machine: " + get("machine.cpu") + ", " + get("machine.cpus") + " CPUs (" + get("machine.virtualisation")
                + "); " + get("machine.os") + ", kernel " + get("machine.kernel") + "; " + get("machine.jvm") + "; "
                + (keys.containsKey("machine.jvm64") ? "64-bit " + get("machine.jvm64") + "; " : "")
                + get("machine.compiler") + ". Run " + get("machine.date") + " at commit " + get("machine.commit")
                + "; load average at the end " + get("machine.load") + "."
                + ("1".equals(keys.get("machine.quick")) ? " **Quick pass: too short to mean anything.**" : ""));
        line("");
        line("Every figure is the median over interleaved rounds (in each round the bridge, the floor and the floor"
                + " once more run back to back, in an order that changes from round to round); the range after it is"
                + " the lowest and highest round. Ratios are taken per round, bridge over the floor run next to it,"
                + " then the median; *floor/floor* is the same for the second floor run, and shows how much of a"
                + " ratio is the noise of the machine. Absolute times on this shared machine are noise; the ratios"
                + " are the result.");
        commands();
        events();
        hostCommands();
        jvm64Commands();
        hostEvents();
        jvm64Events();
        costs();
        microBenchmarks();
        line("");
        line("## Targets");
        line("");
        verdicts.forEach(v -> line("- " + v));
        return md.toString();
    }

    private void commands() {
        line("");
        line("## Command round trip");
        line("");
        line("ns per `processNativeCommand` on each thread (wall time of a trial over the calls of one thread), "
                + "each thread with its own " + integer("commands.packet_bytes") + "-byte array, first-generation "
                + "command into the simulated library; " + integer("commands.rounds") + " rounds. The floor is a "
                + "bench-only JNI method: element transfer, the same library call, the two prints (queued and "
                + "written a block at a time without waiting for standard output), four appends (open, fstat, "
                + "geteuid, write, close) of texts of the same lengths. Every round also runs the floor a second "
                + "time: *floor/floor* is that trial over the first, the noise of the harness on this machine. "
                + "Scaling: ns per call at n threads over ns per call at one thread (1.00 = no slow-down; "
                + "n = fully serialised).");
        line("");
        line("| trace file | threads | bridge ns | floor ns | bridge/floor | floor/floor | bridge scaling | floor scaling |");
        line("|---|---:|---:|---:|---:|---:|---:|---:|");
        double worstRatio = 0;
        String worstAt = "";
        List<String> scalingNotes = new ArrayList<>();
        boolean scalingOk = true;
        for (String fs : new String[] {"disk", "tmpfs"}) {
            for (int threads : CommandBench.THREAD_COUNTS) {
                String p = "commands." + fs + ".t" + threads;
                if (!keys.containsKey(p + ".ratio.median")) {
                    continue;
                }
                double ratio = number(p + ".ratio.median");
                if (ratio > worstRatio) {
                    worstRatio = ratio;
                    worstAt = fs + ", " + threads + " thread" + (threads == 1 ? "" : "s");
                }
                line("| " + fs + " | " + threads + " | " + trials(p + ".bridge_ns", 0) + " | " + trials(p + ".floor_ns", 0)
                        + " | " + trials(p + ".ratio", 3) + " | " + trials(p + ".noise", 3) + " | "
                        + fixed(number(p + ".bridge_scaling"), 2) + " | "
                        + fixed(number(p + ".floor_scaling"), 2) + " |");
            }
            String eight = "commands." + fs + ".t8";
            if (keys.containsKey(eight + ".bridge_scaling")) {
                double bridge = number(eight + ".bridge_scaling");
                double floor = number(eight + ".floor_scaling");
                scalingOk &= bridge <= floor * SCALING_TOLERANCE;
                scalingNotes.add(fs + ": bridge " + fixed(bridge, 2) + ", floor " + fixed(floor, 2));
            }
        }
        if (!worstAt.isEmpty()) {
            verdict(worstRatio <= COMMAND_RATIO_TARGET, "Command round trip bridge/floor at most "
                    + COMMAND_RATIO_TARGET + " at every thread count: worst median " + fixed(worstRatio, 3)
                    + " (" + worstAt + ").");
            verdict(scalingOk, "Scaling from 1 to 8 threads matches the floor's (within "
                    + Math.round((SCALING_TOLERANCE - 1) * 100) + " %): " + String.join("; ", scalingNotes) + ".");
        }
    }

    private void events() {
        if (!keys.containsKey("events.rounds")) {
            return;
        }
        line("");
        line("## Event round trip");
        line("");
        line("From the moment the reporting thread enters the event callback until the handler returns 1 (the "
                + "bridge's `AENHandler`, or the floor's: the same two appends, the same dump, the same 268-byte "
                + "copy and the same `CallIntMethod` of `pluginCallback`, handed over through two `sem_t` and an "
                + "event mutex), trace file on disk. The floor has two wait policies, since each is the cheapest "
                + "in some case: *no spin* blocks in `sem_wait` at once, *spin* tries `sem_trywait` 2000 times "
                + "(with a pause) before it blocks. Each case is set against its best policy over the run (in "
                + "bold). All callback loops stay parked; each round runs a batch for the bridge and two for each "
                + "floor policy in every case; " + integer("events.rounds") + " rounds. *isolated*: one native "
                + "thread sleeps for the gap, then reports one event, so the loop has gone to sleep before every "
                + "event; *sim*: the simulator reports one event at a time, each from a fresh thread of its own; "
                + "*burst*: 64 events at once from 64 simulator threads, first entry to last return, per event; "
                + "*back to back*: one native thread reports " + integer("events.stream.events_per_batch")
                + " events per batch one after the other. Median: of the batch medians "
                + "(range over the rounds); p99: over all events of a side, against the lower of the two floors' "
                + "p99. *floor/floor*: the best policy's second batch in every round over its first, the "
                + "harness's noise.");
        line("");
        line("| case | bridge µs | floor µs, no spin | floor µs, spin | bridge/floor | floor/floor "
                + "| p99 µs: bridge | floor | bridge/floor |");
        line("|---|---:|---:|---:|---:|---:|---:|---:|---:|");
        double worst = 0;
        String worstAt = "";
        List<String> ratios = new ArrayList<>();
        for (String c : get("events.cases").split(",")) {
            String p = "events." + c;
            String best = get(p + ".floor_policy");
            String noSpin = trialsMicros(p + ".no_spin.median_ns");
            String spin = trialsMicros(p + ".spin.median_ns");
            line("| " + caseLabel(c) + " | " + trialsMicros(p + ".bridge.median_ns") + " | "
                    + ("no_spin".equals(best) ? "**" + noSpin + "**" : noSpin) + " | "
                    + ("spin".equals(best) ? "**" + spin + "**" : spin) + " | " + trials(p + ".ratio", 3) + " | "
                    + trials(p + ".noise", 3) + " | " + micros(p + ".bridge.p99_ns") + " | "
                    + micros(p + ".floor_p99_ns") + " | " + fixed(number(p + ".p99_ratio"), 3) + " |");
            double ratio = number(p + ".ratio.median");
            ratios.add(caseLabel(c) + " " + fixed(ratio, 3));
            if (!(ratio <= worst)) {
                worst = ratio;
                worstAt = caseLabel(c);
            }
        }
        verdict(worst <= EVENT_RATIO_TARGET, "Event round trip bridge/floor at most " + EVENT_RATIO_TARGET
                + " (median) in every case, each against its best floor: worst " + fixed(worst, 3) + " (" + worstAt
                + "); " + String.join(", ", ratios) + ".");
    }

    private void hostCommands() {
        if (!get("commands.modes").contains("process")) {
            return;
        }
        line("");
        line("## Command round trip with the libraries in quorvanejni-host");
        line("");
        line("The same trials with `quorvanejni.isolation=process` (*process*) beside the bridge with the libraries in"
                + " the JVM (*in-process*, the bridge column above). Each round has one block per mode in every"
                + " directory, in changing order, each begun with a `quorvaneInit` there; *floor/floor* here is the"
                + " floor run in the process block over the floor of the in-process block, the noise of ratios"
                + " across the two blocks. *added*: process less in-process, per round. *channel floor*: the best"
                + " two-process round trip of a packet of the same size at as many pairs of threads"
                + " (`qv_channel_floor`, below), and *process/(in-process + channel)* sets the host against the"
                + " in-process bridge plus that floor, per round.");
        line("");
        line("| trace file | threads | in-process µs | process µs | process/in-process | floor/floor | added µs "
                + "| channel floor µs | process/(in-process + channel) | process scaling |");
        line("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
        for (String fs : new String[] {"disk", "tmpfs"}) {
            for (int threads : CommandBench.THREAD_COUNTS) {
                String p = "commands." + fs + ".t" + threads;
                if (!keys.containsKey(p + ".host_ratio.median")) {
                    continue;
                }
                String channel = "commands.channel.t" + threads;
                line("| " + fs + " | " + threads + " | " + trialsMicros(p + ".bridge_ns") + " | "
                        + trialsMicros(p + ".host_ns") + " | " + trials(p + ".host_ratio", 3) + " | "
                        + trials(p + ".host_noise", 3) + " | " + fixed(number(p + ".host_added_ns.median") / 1000, 1)
                        + " | " + fixed(number(channel + ".best_ns.median") / 1000, 2) + " | "
                        + trials(p + ".host_channel_ratio", 3) + " | " + fixed(number(p + ".host_scaling"), 2) + " |");
            }
            hostCommandVerdict(fs, 1, HOST_COMMAND_TARGET_ONE_THREAD, "host_ratio", "");
            hostCommandVerdict(fs, 8, HOST_COMMAND_TARGET_EIGHT_THREADS, "host_ratio", "");
        }
        if (!keys.containsKey("commands.channel.t1.policy")) {
            return;
        }
        line("");
        line("The channel floor, `qv_channel_floor`: this program and a child it forks, nothing of the bridge in"
                + " them. Each pair of threads (one in each process) does round trips: the "
                + integer("commands.packet_bytes") + "-byte packet copied into shared memory, the partner woken,"
                + " the packet read and its status word written there, this side woken and the packet copied back."
                + " Wait policies: *futex* sleeps at once on both sides, *spin* spins up to 50 µs first, *pipe*"
                + " sends the packet through a pipe each way and blocks in `read`. µs per round trip, the best in"
                + " bold.");
        line("");
        line("| pairs | futex µs | spin µs | pipe µs |");
        line("|---:|---:|---:|---:|");
        for (int threads : CommandBench.THREAD_COUNTS) {
            String channel = "commands.channel.t" + threads;
            if (!keys.containsKey(channel + ".policy")) {
                continue;
            }
            StringBuilder row = new StringBuilder("| " + threads + " |");
            for (String policy : ChannelFloor.POLICIES) {
                String cell = trialsMicros(channel + "." + policy + "_ns", 2);
                row.append(' ').append(policy.equals(get(channel + ".policy")) ? "**" + cell + "**" : cell).append(" |");
            }
            line(row.toString());
        }
    }

    private void hostCommandVerdict(String fs, int threads, double target, String ratio, String where) {
        String p = "commands." + fs + ".t" + threads + "." + ratio + ".median";
        if (keys.containsKey(p)) {
            verdict(number(p) <= target, "Command round trip with the libraries in quorvanejni-host" + where
                    + " at most " + target + " x in-process at " + threads + " thread" + (threads == 1 ? "" : "s")
                    + " (" + fs + "): " + fixed(number(p), 3) + ".");
        }
    }

    private static final String JVM64_WHERE = " from the 64-bit JVM";

    private void jvm64Commands() {
        if (!get("commands.modes").contains(CommandBench.MODE_64)) {
            return;
        }
        line("");
        line("## Command round trip from the 64-bit JVM");
        line("");
        line("The 64-bit bridge on the 64-bit JVM (" + get("machine.jvm64") + "), which always runs the libraries in"
                + " quorvanejni-host, in a JVM of its own per directory, started there (the host writes the trace file in the JVM's"
                + " current folder) and driven a block at a time: each round has a block for it beside the 32-bit"
                + " JVM's two, in changing order. The bridge's named objects allow one instance at a time, so the"
                + " 32-bit JVM ends its session before that block and runs its floor while it lasts: *floor/floor* is"
                + " that floor over the floor of the in-process block. *64-bit/in-process* and *64-bit/process* set"
                + " it against the 32-bit JVM's bridge in either mode, per round, and *64-bit/(in-process + channel)*"
                + " against the in-process bridge plus the channel floor (above).");
        line("");
        line("| trace file | threads | in-process µs | process µs | 64-bit µs | 64-bit/in-process | 64-bit/process "
                + "| floor/floor | 64-bit/(in-process + channel) | 64-bit scaling |");
        line("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
        for (String fs : new String[] {"disk", "tmpfs"}) {
            for (int threads : CommandBench.THREAD_COUNTS) {
                String p = "commands." + fs + ".t" + threads;
                if (!keys.containsKey(p + ".host64_ratio.median")) {
                    continue;
                }
                line("| " + fs + " | " + threads + " | " + trialsMicros(p + ".bridge_ns") + " | "
                        + trialsMicros(p + ".host_ns") + " | " + trialsMicros(p + ".host64_ns") + " | "
                        + trials(p + ".host64_ratio", 3) + " | " + trials(p + ".host64_vs_host", 3) + " | "
                        + trials(p + ".host64_noise", 3) + " | " + trials(p + ".host64_channel_ratio", 3) + " | "
                        + fixed(number(p + ".host64_scaling"), 2) + " |");
            }
            hostCommandVerdict(fs, 1, HOST_COMMAND_TARGET_ONE_THREAD, "host64_ratio", JVM64_WHERE);
            hostCommandVerdict(fs, 8, HOST_COMMAND_TARGET_EIGHT_THREADS, "host64_ratio", JVM64_WHERE);
        }
    }

    private void jvm64Events() {
        if (!"yes".equals(keys.get("host_events.jvm64"))) {
            return;
        }
        line("");
        line("## Event round trip from the 64-bit JVM");
        line("");
        line("The same batches through the 64-bit bridge in a JVM of its own (in the same folder, with the same"
                + " timed library in its host), in a block of every round beside the 32-bit JVM's blocks, in changing"
                + " order; set against the 32-bit JVM's bridge in either mode and against the in-process bridge plus"
                + " the channel floor, per round.");
        line("");
        line("| case | in-process µs | process µs | 64-bit µs | 64-bit/in-process | 64-bit/process | p99 µs: 64-bit "
                + "| 64-bit/in-process | delivered after µs: 64-bit | 64-bit/(in-process + channel) |");
        line("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
        double worst = 0;
        List<String> ratios = new ArrayList<>();
        for (String c : get("host_events.cases").split(",")) {
            String p = "host_events." + c;
            line("| " + caseLabel(c) + " | " + trialsMicros(p + ".none.median_ns") + " | "
                    + trialsMicros(p + ".process.median_ns") + " | " + trialsMicros(p + "." + CommandBench.MODE_64
                    + ".median_ns") + " | " + trials(p + ".jvm64_ratio", 3) + " | " + trials(p + ".jvm64_vs_process", 3)
                    + " | " + micros(p + "." + CommandBench.MODE_64 + ".p99_ns") + " | "
                    + fixed(number(p + ".jvm64_p99_ratio"), 3) + " | "
                    + micros(p + "." + CommandBench.MODE_64 + ".delivery_ns.median") + " | "
                    + trials(p + ".jvm64_channel_ratio", 3) + " |");
            double ratio = number(p + ".jvm64_ratio.median");
            ratios.add(caseLabel(c) + " " + fixed(ratio, 3));
            if (!(ratio <= worst)) {
                worst = ratio;
            }
        }
        verdict(worst <= HOST_EVENT_TARGET, "Event round trip with the libraries in quorvanejni-host" + JVM64_WHERE
                + " at most " + HOST_EVENT_TARGET + " x in-process (median) in every case: " + String.join(", ", ratios)
                + ".");
    }

    private void hostEvents() {
        if (!keys.containsKey("host_events.rounds")) {
            return;
        }
        line("");
        line("## Event round trip with the libraries in quorvanejni-host");
        line("");
        line("From the call of the event callback until it returns 1, the bridge with the libraries in the JVM"
                + " (*in-process*) and in quorvanejni-host (*process*). In process mode the callback is in the host,"
                + " so the suite's own timing callback (a function in the JVM) cannot stand in front of it: the"
                + " first-generation library is the bench's timed library instead (`bench/timed_library/`, first on"
                + " `LD_LIBRARY_PATH`), loaded wherever the bridge loads libraries. It reports the events from the"
                + " thread that runs its bench command and times them with `CLOCK_MONOTONIC`, the same code in both"
                + " modes, and stamps each record, so that `pluginCallback` tells how long the way there took"
                + " (*delivered after*). Each round has a block per mode (exit, init, registration, a new loop,"
                + " a warm-up batch) and one for the channel floor, in changing order; " + integer("host_events.rounds")
                + " rounds; trace file on disk. *isolated*: one event after each quiet gap; *back to back*: "
                + integer("host_events.stream.events_per_batch") + " events one after the other. Median of the batch"
                + " medians (range over the rounds), p99 over all events. *channel floor*: one pair of processes"
                + " doing round trips of a 268-byte record after the same gap, the best of the three policies over the"
                + " run; *process/(in-process + channel)* per round.");
        line("");
        line("| case | in-process µs | process µs | process/in-process | p99 µs: in-process | process | process/in-process "
                + "| delivered after µs: in-process | process | channel floor µs | process/(in-process + channel) |");
        line("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
        double worst = 0;
        List<String> ratios = new ArrayList<>();
        for (String c : get("host_events.cases").split(",")) {
            String p = "host_events." + c;
            line("| " + caseLabel(c) + " | " + trialsMicros(p + ".none.median_ns") + " | "
                    + trialsMicros(p + ".process.median_ns") + " | " + trials(p + ".ratio", 3) + " | "
                    + micros(p + ".none.p99_ns") + " | " + micros(p + ".process.p99_ns") + " | "
                    + fixed(number(p + ".p99_ratio"), 3) + " | " + micros(p + ".none.delivery_ns.median") + " | "
                    + micros(p + ".process.delivery_ns.median") + " | " + micros(p + ".channel.best_ns.median") + " ("
                    + get(p + ".channel.policy") + ") | " + trials(p + ".channel_ratio", 3) + " |");
            double ratio = number(p + ".ratio.median");
            ratios.add(caseLabel(c) + " " + fixed(ratio, 3));
            if (!(ratio <= worst)) {
                worst = ratio;
            }
        }
        verdict(worst <= HOST_EVENT_TARGET, "Event round trip with the libraries in quorvanejni-host at most "
                + HOST_EVENT_TARGET + " x in-process (median) in every case: " + String.join(", ", ratios) + ".");
    }

    private static String caseLabel(String key) {
        if (key.startsWith("thread_")) {
            return caseLabel(key.substring("thread_".length())) + ", library thread";
        }
        if (key.startsWith("isolated_") && key.endsWith("us")) {
            int micros = Integer.parseInt(key.substring("isolated_".length(), key.length() - 2));
            return "isolated, " + (micros % 1000 == 0 ? micros / 1000 + " ms" : micros + " µs") + " gap";
        }
        return switch (key) {
            case "sim" -> "sim, one at a time";
            case "burst" -> "burst of 64, per event";
            case "stream" -> "back to back";
            default -> key;
        };
    }

    private void costs() throws IOException {
        line("");
        line("## System calls and heap allocations");
        line("");
        line("System calls: `strace -c -f` attached to every thread of the JVM for a window of "
                + integer("syscalls.commands") + " commands on one thread, or " + integer("syscalls.events")
                + " events streamed from one native thread, divided by that number (standard output buffered,"
                + " to /dev/null). Heap allocations: an LD_PRELOAD counter of malloc-family calls; per command on"
                + " the commanding thread over " + integer("alloc.commands_counted") + " commands, per event on all"
                + " threads while the handler runs, median over " + integer("alloc.events_counted") + " events. The"
                + " floor's one allocation per transfer is the element copy that the virtual machine makes.");
        line("");
        line("| measure | bridge | floor | bridge − floor |");
        line("|---|---:|---:|---:|");
        Map<String, Double> bridgeCommands = strace("commands-bridge", number("syscalls.commands"));
        Map<String, Double> floorCommands = strace("commands-floor", number("syscalls.commands"));
        Map<String, Double> bridgeEvents = strace("events-bridge", number("syscalls.events"));
        Map<String, Double> floorEvents = strace("events-floor", number("syscalls.events"));
        if (bridgeCommands != null && floorCommands != null) {
            syscallRows("command", bridgeCommands, floorCommands);
            double difference = bridgeCommands.get("total") - floorCommands.get("total");
            verdict(Math.abs(difference) < 0.05, "System calls per command exactly the floor's: bridge "
                    + fixed(bridgeCommands.get("total"), 2) + ", floor " + fixed(floorCommands.get("total"), 2)
                    + " (20 of them the four appends; the rest is standard output a block at a time and the idle JVM).");
        }
        if (bridgeEvents != null && floorEvents != null) {
            syscallRows("event", bridgeEvents, floorEvents);
        }
        if (keys.containsKey("alloc.bridge.per_command")) {
            double bridge = number("alloc.bridge.per_command");
            double floor = number("alloc.floor.per_command");
            line("| heap allocations per command | " + fixed(bridge, 3) + " | " + fixed(floor, 3) + " | "
                    + fixed(bridge - floor, 3) + " |");
            line("| heap allocations per event, stream (median) | " + fixed(number("alloc.bridge.per_event_stream"), 1)
                    + " | " + fixed(number("alloc.floor.per_event_stream"), 1) + " | "
                    + fixed(number("alloc.bridge.per_event_stream") - number("alloc.floor.per_event_stream"), 1) + " |");
            line("| heap allocations per event, sim (median) | " + fixed(number("alloc.bridge.per_event_sim"), 1)
                    + " | " + fixed(number("alloc.floor.per_event_sim"), 1) + " | "
                    + fixed(number("alloc.bridge.per_event_sim") - number("alloc.floor.per_event_sim"), 1) + " |");
            verdict(bridge - floor < 0.0005, "Heap allocations per command in the bridge: "
                    + fixed(Math.max(0, bridge - floor), 3) + " (bridge " + fixed(bridge, 3) + " against the floor's "
                    + fixed(floor, 3) + ").");
        }
    }

    private void syscallRows(String unit, Map<String, Double> bridge, Map<String, Double> floor) {
        List<String> names = new ArrayList<>();
        names.add("total");
        for (Map<String, Double> counts : List.of(bridge, floor)) {
            counts.forEach((name, perUnit) -> {
                if (!names.contains(name) && perUnit >= 0.005) {
                    names.add(name);
                }
            });
        }
        for (String name : names) {
            double b = bridge.getOrDefault(name, 0.0);
            double f = floor.getOrDefault(name, 0.0);
            String label = name.equals("total") ? "system calls per " + unit : "&nbsp;&nbsp;`" + name + "` per " + unit;
            line("| " + label + " | " + fixed(b, 2) + " | " + fixed(f, 2) + " | " + fixed(b - f, 2) + " |");
        }
    }

    /** Calls per unit of work by system call name, with "total"; null when the window is missing. */
    private Map<String, Double> strace(String window, double units) throws IOException {
        Path file = work.resolve("strace-" + window + ".txt");
        if (!Files.exists(file) || !(units > 0)) {
            return null;
        }
        Map<String, Double> counts = new LinkedHashMap<>();
        for (String raw : Files.readAllLines(file, StandardCharsets.UTF_8)) {
            String[] f = raw.trim().split("\\s+");
            if (f.length < 5 || !f[0].matches("[0-9.]+") || !f[3].matches("[0-9]+")) {
                continue;
            }
            String name = f[f.length - 1];
            counts.merge(name, Double.parseDouble(f[3]) / units, Double::sum);
        }
        counts.putIfAbsent("total", 0.0);
        return counts;
    }

    private void microBenchmarks() throws IOException {
        Map<String, Map<String, String>> byName = new LinkedHashMap<>();
        for (String pass : new String[] {"paired", "single"}) {
            Path csv = work.resolve("gbench-" + pass + ".csv");
            if (Files.exists(csv)) {
                readBenchmarkCsv(csv, byName);
            }
        }
        if (byName.isEmpty()) {
            return;
        }
        Map<String, String> descriptions = new LinkedHashMap<>();
        descriptions.put("BM_CommandCorePaired", "one command: packet path (bridge) against the floor's work");
        descriptions.put("BM_AppendPaired", "one trace append: `DebugTrace` against open/write/close");
        descriptions.put("BM_HandoverPaired", "one event, back to back: `AENHandler` and its loop against the floor's");
        descriptions.put("BM_FormatCommandTraceTexts", "formatting a command's four trace texts with snprintf");
        descriptions.put("BM_RendezvousPlainSem", "rendezvous round trip, plain blocking `sem_t` pair");
        descriptions.put("BM_RendezvousSpinSem/100", "rendezvous round trip, `sem_trywait` spin 100, then block");
        descriptions.put("BM_RendezvousSpinSem/2000", "rendezvous round trip, `sem_trywait` spin 2000, then block (the floor's)");
        descriptions.put("BM_RendezvousSpinSem/20000", "rendezvous round trip, `sem_trywait` spin 20000, then block");
        descriptions.put("BM_RendezvousBridgeSyncObjects", "rendezvous round trip, the bridge's own semaphores");
        line("");
        line("## C++ micro-benchmarks (Google Benchmark, trace file on tmpfs, median of the repetitions)");
        line("");
        line("Without the virtual machine. Paired benchmarks alternate a batch of the bridge's work with a batch of"
                + " the floor's inside every iteration. The rendezvous and hand-over benchmarks run two threads, and"
                + " where the scheduler puts the partner (the same core complex or another, an idle CPU or a busy"
                + " one) moves them by a factor of several from run to run: read them as orders of magnitude, and"
                + " the JVM tables above for ratios.");
        line("");
        line("| benchmark | bridge ns | floor ns | bridge/floor | ns |");
        line("|---|---:|---:|---:|---:|");
        descriptions.forEach((name, text) -> {
            Map<String, String> v = byName.get(name);
            if (v == null || "true".equals(v.get("error_occurred"))) {
                return;
            }
            if (v.containsKey("ratio") && !v.get("ratio").isEmpty()) {
                line("| " + text + " | " + fixed(Double.parseDouble(v.get("bridge_ns")), 0) + " | "
                        + fixed(Double.parseDouble(v.get("floor_ns")), 0) + " | "
                        + fixed(Double.parseDouble(v.get("ratio")), 3) + " | |");
            } else {
                double ns = Double.parseDouble(v.get("real_time")) * unitToNs(v.get("time_unit"));
                line("| " + text + " | | | | " + fixed(ns, 0) + " |");
            }
        });
    }

    /** Rows of a Google Benchmark CSV by benchmark name: the median row, or the only row. */
    private static void readBenchmarkCsv(Path csv, Map<String, Map<String, String>> byName) throws IOException {
        List<String> rows = Files.readAllLines(csv, StandardCharsets.UTF_8);
        int header = 0;
        while (header < rows.size() && !rows.get(header).startsWith("name,")) {
            header++;
        }
        if (header == rows.size()) {
            return;
        }
        List<String> columns = List.of(rows.get(header).replace("\"", "").split(","));
        for (String row : rows.subList(header + 1, rows.size())) {
            String[] f = row.split(",", -1);
            String name = f[0].replace("\"", "").replace("/real_time", "");
            boolean aggregate = name.matches(".*_(mean|median|stddev|cv)$");
            if (aggregate && !name.endsWith("_median")) {
                continue;
            }
            name = name.replaceAll("_median$", "");
            if (byName.containsKey(name) && !aggregate) {
                continue;  // a single repetition; the median row wins when there is one
            }
            Map<String, String> values = new LinkedHashMap<>();
            for (int i = 0; i < Math.min(columns.size(), f.length); i++) {
                values.put(columns.get(i), f[i]);
            }
            byName.put(name, values);
        }
    }

    private static double unitToNs(String unit) {
        return switch (unit.replace("\"", "")) {
            case "us" -> 1e3;
            case "ms" -> 1e6;
            case "s" -> 1e9;
            default -> 1;
        };
    }

    /**
     * threads, then median ns per call: bridge and floor on disk, bridge and floor on tmpfs, then the bridge
     * in process mode on disk and on tmpfs, then the 64-bit bridge on disk and on tmpfs (NaN when not measured).
     */
    private String chartData() {
        StringBuilder dat = new StringBuilder(
                "# threads disk_bridge_ns disk_floor_ns tmpfs_bridge_ns tmpfs_floor_ns disk_host_ns tmpfs_host_ns"
                        + " disk_host64_ns tmpfs_host64_ns\n");
        for (int threads : CommandBench.THREAD_COUNTS) {
            dat.append(threads);
            for (String column : new String[] {"disk.bridge", "disk.floor", "tmpfs.bridge", "tmpfs.floor", "disk.host",
                    "tmpfs.host", "disk.host64", "tmpfs.host64"}) {
                String fs = column.substring(0, column.indexOf('.'));
                String side = column.substring(column.indexOf('.') + 1);
                String key = "commands." + fs + ".t" + threads + "." + side + "_ns.median";
                dat.append(' ').append(keys.containsKey(key) ? fixed(number(key), 0) : "NaN");
            }
            dat.append('\n');
        }
        return dat.toString();
    }

    private void verdict(boolean met, String text) {
        verdicts.add((met ? "**met**: " : "**missed**: ") + text);
    }

    private void line(String text) {
        md.append(text).append('\n');
    }

    private String get(String key) {
        return keys.getOrDefault(key, "?");
    }

    private double number(String key) {
        String value = keys.get(key);
        return value == null ? Double.NaN : Double.parseDouble(value);
    }

    private String integer(String key) {
        return fixed(number(key), 0);
    }

    private String trials(String prefix, int decimals) {
        return fixed(number(prefix + ".median"), decimals) + " (" + fixed(number(prefix + ".min"), decimals) + "–"
                + fixed(number(prefix + ".max"), decimals) + ")";
    }

    private String trialsMicros(String prefix) {
        return trialsMicros(prefix, 1);
    }

    private String trialsMicros(String prefix, int decimals) {
        return fixed(number(prefix + ".median") / 1000, decimals) + " (" + fixed(number(prefix + ".min") / 1000, decimals)
                + "–" + fixed(number(prefix + ".max") / 1000, decimals) + ")";
    }

    private String micros(String key) {
        return fixed(number(key) / 1000, 1);
    }

    private static String fixed(double value, int decimals) {
        return Double.isNaN(value) ? "–" : String.format(Locale.ROOT, "%." + decimals + "f", value);
    }
}
