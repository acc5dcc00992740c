package bench;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Work windows for counting system calls from outside: before each window this
 * process writes NAME.ready (holding its pid) into the handshake directory and
 * blocks opening the named pipe NAME.go, which scripts/bench.sh opens for writing
 * once strace -c -f is attached to every thread; after the work it writes NAME.done
 * and blocks on the pipe NAME.detached until strace has let go. Blocking on pipes
 * instead of polling keeps the count to the work and a handful of calls around it.
 */
final class SyscallWindows {
    private final BenchSetup setup;
    private final Path handshake;
    private final int commands;
    private final int events;

    SyscallWindows(BenchSetup setup, Path handshake, int commands, int events) {
        this.setup = setup;
        this.handshake = handshake;
        this.commands = commands;
        this.events = events;
    }

    Results run(int aenHandler) throws Exception {
        byte[] packet = BenchSetup.newCommandPacket();
        runCommands(CommandBench.Side.BRIDGE, packet, commands / 4);
        runCommands(CommandBench.Side.FLOOR, packet, commands / 4);
        window("commands-bridge", () -> runCommands(CommandBench.Side.BRIDGE, packet, commands));
        window("commands-floor", () -> runCommands(CommandBench.Side.FLOOR, packet, commands));

        Floor.setEventRecord(EventBench.sampleRecord());
        // Back to back, so the floor is its spinning policy.
        for (EventBench.Side side : new EventBench.Side[] {EventBench.Side.BRIDGE, EventBench.Side.SPIN}) {
            EventBench.select(side, aenHandler);
            Floor.resetEventSamples(events);
            Floor.reportBackToBack(events / 4);
            String name = "events-" + (side == EventBench.Side.BRIDGE ? "bridge" : "floor");
            window(name, () -> Floor.reportBackToBack(events));
        }
        Results results = new Results();
        results.put("syscalls.commands", commands);
        results.put("syscalls.events", events);
        return results;
    }

    private void runCommands(CommandBench.Side side, byte[] packet, int count) {
        boolean all = true;
        for (int i = 0; i < count; i++) {
            all &= side == CommandBench.Side.BRIDGE ? setup.plugin.processNativeCommand(packet)
                    : setup.floor.processNativeCommand(packet);
        }
        BenchSetup.checkCommandResult(all, packet);
    }

    private void window(String name, Runnable work) throws IOException {
        // Whatever the prints left in the buffer goes out now, not inside the window.
        Floor.flushStandardOutput();
        Files.writeString(handshake.resolve(name + ".ready"), Long.toString(ProcessHandle.current().pid()));
        awaitPipe(handshake.resolve(name + ".go"));
        work.run();
        Files.writeString(handshake.resolve(name + ".done"), "");
        awaitPipe(handshake.resolve(name + ".detached"));
    }

    /** Blocks until the script opens the named pipe for writing and closes it again. */
    private static void awaitPipe(Path pipe) throws IOException {
        try (InputStream in = Files.newInputStream(pipe)) {
            in.readAllBytes();
        }
    }
}
