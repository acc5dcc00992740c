package bench;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Entry point of the benchmark JVMs. One suite per process, results as key/value
 * lines in the --out file. Standard output is left to the bridge's prints (send it to
 * /dev/null); progress and failures go to standard error.
 *
 * <pre>
 * java bench.BenchMain --suite commands --out F [--dir label=path]... [--rounds N] [--trial-ms MS] [--threads 1,2,4,8]
 *                                            [--modes none,process,jvm64] [--channel-floor PROGRAM]
 *                                            [--jvm64 JAVA --bridge64 FOLDER]
 * java bench.BenchMain --suite events --out F [--rounds N] [--isolated-gaps-us 200,2000,10000] [--isolated-events N]
 *                                          [--sim-events N] [--bursts N] [--stream-events N]
 * java bench.BenchMain --suite host-events --out F --channel-floor PROGRAM [--rounds N] [--isolated-gaps-us 200,2000,10000]
 *                                               [--isolated-events N] [--stream-events N] [--jvm64 JAVA --bridge64 FOLDER]
 * java bench.BenchMain --suite allocations --out F [--commands N] [--events N]
 * java bench.BenchMain --suite syscalls --out F --handshake DIR [--commands N] [--events N]
 * java bench.BenchMain --suite serve --max-threads N    (started by {@link OtherJvm} in the 64-bit JVM)
 * </pre>
 * With --jvm64 (the 64-bit JVM's java) and --bridge64 (the folder of the 64-bit bridge), the commands suite's
 * jvm64 mode and the host-events suite run the same trials in a 64-bit JVM beside their own.
 */
public final class BenchMain {
    private BenchMain() {
    }

    public static void main(String[] args) throws Exception {
        Options options = new Options(args);
        if (options.suite.equals("serve")) {
            JvmServer.serve(options.number("max-threads", 8));
            return;
        }
        OtherJvm.Launch jvm64 = options.values.containsKey("jvm64")
                ? new OtherJvm.Launch(Path.of(options.required("jvm64")), Path.of(options.required("bridge64")))
                : null;
        if (options.suite.equals("host-events")) {
            // The timed library stands in for the first generation here: no floor library, no BenchSetup.
            Results results;
            try (ChannelFloor channel = new ChannelFloor(Path.of(options.required("channel-floor")));
                    OtherJvm other = jvm64 == null ? null : new OtherJvm(jvm64, Path.of("").toAbsolutePath(), 1)) {
                results = new HostEventBench(channel, other, options.number("rounds", 40),
                        options.numbers("isolated-gaps-us", new int[] {200, 2000, 10_000}),
                        options.number("isolated-events", 25), options.number("stream-events", 200)).run();
            }
            results.writeTo(Path.of(options.required("out")));
            return;
        }
        BenchSetup setup = BenchSetup.start();
        Results results;
        switch (options.suite) {
            case "commands" -> {
                String program = options.values.get("channel-floor");
                try (ChannelFloor channel = program == null ? null : new ChannelFloor(Path.of(program))) {
                    results = new CommandBench(setup, CommandBench.parseDirectories(options.directories),
                            options.number("rounds", 9), options.number("trial-ms", 120) * 1_000_000L,
                            options.threadCounts(), List.of(options.values.getOrDefault("modes", "none").split(",")),
                            channel, jvm64).run();
                }
            }
            case "events" -> {
                int aenHandler = setup.startEvents();
                results = new EventBench(setup, options.number("rounds", 40),
                        options.numbers("isolated-gaps-us", new int[] {200, 2000, 10_000}),
                        options.number("isolated-events", 25), options.number("sim-events", 25),
                        options.number("bursts", 1), options.number("stream-events", 200)).run(aenHandler);
                setup.stopEvents();
            }
            case "allocations" -> {
                int aenHandler = setup.startEvents();
                results = new AllocationCheck(setup, options.number("commands", 20_000), options.number("events", 2000))
                        .run(aenHandler);
                setup.stopEvents();
            }
            case "syscalls" -> {
                int aenHandler = setup.startEvents();
                results = new SyscallWindows(setup, Path.of(options.required("handshake")),
                        options.number("commands", 3000), options.number("events", 1000)).run(aenHandler);
                setup.stopEvents();
            }
            default -> throw new IllegalArgumentException("unknown suite " + options.suite);
        }
        Floor.flushStandardOutput();
        results.writeTo(Path.of(options.required("out")));
    }

    /** --name value pairs; --dir may repeat. */
    private static final class Options {
        final String suite;
        final List<String> directories = new ArrayList<>();
        private final java.util.Map<String, String> values = new java.util.HashMap<>();

        Options(String[] args) {
            for (int i = 0; i + 1 < args.length; i += 2) {
                BenchSetup.require(args[i].startsWith("--"), "expected --name value, not " + args[i]);
                String name = args[i].substring(2);
                if (name.equals("dir")) {
                    directories.add(args[i + 1]);
                } else {
                    values.put(name, args[i + 1]);
                }
            }
            BenchSetup.require(args.length % 2 == 0, "options come in --name value pairs");
            suite = required("suite");
        }

        String required(String name) {
            String value = values.get(name);
            BenchSetup.require(value != null, "missing --" + name);
            return value;
        }

        int[] threadCounts() {
            return numbers("threads", CommandBench.THREAD_COUNTS);
        }

        /** A comma-separated list of numbers. */
        int[] numbers(String name, int[] fallback) {
            String value = values.get(name);
            return value == null ? fallback.clone()
                    : java.util.Arrays.stream(value.split(",")).mapToInt(Integer::parseInt).toArray();
        }

        int number(String name, int fallback) {
            String value = values.get(name);
            return value == null ? fallback : Integer.parseInt(value);
        }
    }
}
