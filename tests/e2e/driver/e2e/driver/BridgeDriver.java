package e2e.driver;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;

import plugins.QuorvaneDiagnostics;
import plugins.QuorvaneIRPlugin;
import plugins.QuorvanePlugin;

/**
 * Child-JVM driver: runs the bridge calls named by its arguments, in order, and
 * writes one result line per step (and one per event that reaches
 * pluginCallback) into the file named by -De2e.results.
 *
 * Standard output belongs to the bridge alone (the tests compare it byte for
 * byte), so the driver never writes there.
 *
 * Steps:
 *   class=plain|ir|bare|bareir  plugin class for the steps that follow; plain and
 *                               ir report events, bare and bareir are the plugin
 *                               classes as they come
 *   init, exit, version, cmd=HEX, cmdnull
 *   cmdasync=HEX                the command on a thread of its own; reported as
 *                               "cmdasync OUTCOME" when it returns
 *   loop=LENGTH|null            start a thread in startCallbackThread, with an array of
 *                               LENGTH bytes or none
 *   stop, join                  stopCallbackThread; wait for the loop thread
 *   callback=return|throw|hang|block|until-close|exit:CODE|close|step:STEP   block: until the
 *                               step unblock; until-close: until the open session's close has
 *                               begun; hang: never returns; exit: System.exit(CODE); close: the open
 *                               session, from its listener; step: one step inside
 *                               pluginCallback, on the first event, reported as
 *                               "inside STEP-NAME OUTCOME"
 *   race=THREADS:CYCLES[:HEX,...]  CYCLES of init and exit while THREADS threads send
 *                               commands (the given packets in turn) and ask for the
 *                               version, unsynchronised
 *   unblock                     lets a pluginCallback held by callback=block return
 *   session=open|open-logging|close|close-timed|state|close-at-exit  a QuorvaneSession; its listener
 *                               reports "event ..." lines and behaves as callback= says;
 *                               close-at-exit: a shutdown hook closes it and reports
 *                               "hook closed"
 *   available                   whether the bridge loaded, and the loader's explanation
 *   reason                      QuorvaneDiagnostics.lastInitFailure()
 *   parked, hoststate, hostdeath=MS   QuorvaneDiagnostics.isCallbackLoopParked(), hostState(),
 *                               awaitHostDeath(MS)
 *   await=PREFIX                wait until a result line starts with PREFIX
 *   simlog=TEXT                 wait until the simulator's observation log holds TEXT
 *   park                        hold until stdin ends
 *   host=pid|kill|gone          the bridge's host process: its pid, SIGKILL it, whether
 *                               none is left
 *   senders=THREADS|join        threads that send commands until one fails; join
 *                               waits for them and reports how they ended
 *   repeat=COUNT:STEP           STEP COUNT times, one result line for all: "done COUNT"
 *   system-exit=CODE            System.exit(CODE), with no result line
 */
public final class BridgeDriver {
    private static final HexFormat HEX = HexFormat.of();
    private static final long AWAIT_MILLIS = 20_000;

    private final Path results;
    private final List<String> reported = new ArrayList<>();
    private final CallbackLoop.Behaviour behaviour = new CallbackLoop.Behaviour();
    private final CallbackLoop loop = new CallbackLoop(this::report, behaviour);
    private final SessionSteps session = new SessionSteps(this::report, behaviour);
    private final HostSteps host = new HostSteps(this::processNativeCommand);
    private String pluginClass = "plain";
    private QuorvanePlugin plain;
    private QuorvaneIRPlugin ir;

    private BridgeDriver(Path results) {
        this.results = results;
        behaviour.stepWith(step -> report("inside " + run(step)));
    }

    public static void main(String[] args) {
        BridgeDriver driver = new BridgeDriver(Path.of(System.getProperty("e2e.results")));
        for (String step : args) {
            driver.report(driver.run(step));
        }
    }

    /** One result line per step; line ends in an outcome (a long message) become " | ". */
    private String run(String step) {
        String outcome;
        try {
            outcome = execute(step);
        } catch (Throwable t) {
            outcome = "threw " + t;
        }
        return name(step) + " " + outcome.replace("\n", " | ");
    }

    /** The step without its argument: "cmd=0A0B" reports as "cmd". */
    private static String name(String step) {
        int equals = step.indexOf('=');
        return equals < 0 ? step : step.substring(0, equals);
    }

    private static String argument(String step) {
        return step.substring(step.indexOf('=') + 1);
    }

    private String execute(String step) throws Exception {
        switch (name(step)) {
            case "class":
                pluginClass = argument(step);
                plain = null;
                ir = null;
                return "ok";
            case "cmd": {
                byte[] packet = HEX.parseHex(argument(step));
                boolean result = processNativeCommand(packet);
                return result + " " + HEX.formatHex(packet);
            }
            case "cmdasync": {
                byte[] packet = HEX.parseHex(argument(step));
                Thread caller = new Thread(() -> {
                    boolean result = processNativeCommand(packet);
                    report("cmdasync " + result + " " + HEX.formatHex(packet));
                }, "cmdasync");
                caller.setDaemon(true);
                caller.start();
                return "started";
            }
            case "cmdnull":
                return String.valueOf(processNativeCommand(null));
            case "init":
                return String.valueOf(usesIr() ? ir().quorvaneInit() : plain().quorvaneInit());
            case "exit":
                return String.valueOf(usesIr() ? ir().quorvaneExit() : plain().quorvaneExit());
            case "version": {
                String report = usesIr() ? QuorvaneIRPlugin.getVersion() : QuorvanePlugin.getVersion();
                return report == null ? "null" : HEX.formatHex(report.getBytes(StandardCharsets.UTF_8));
            }
            case "loop": {
                QuorvanePlugin p = usesIr() ? null : plain();
                QuorvaneIRPlugin i = usesIr() ? ir() : null;
                loop.start(array -> {
                    if (i != null) {
                        i.startCallbackThread(array);
                    } else {
                        p.startCallbackThread(array);
                    }
                }, argument(step).equals("null") ? -1 : Integer.parseInt(argument(step)));
                return "started";
            }
            case "stop":
                if (usesIr()) {
                    QuorvaneIRPlugin.stopCallbackThread();
                } else {
                    QuorvanePlugin.stopCallbackThread();
                }
                return "ok";
            case "join":
                return loop.join();
            case "callback":
                behaviour.set(argument(step));
                return "ok";
            case "unblock":
                behaviour.unblock();
                return "ok";
            case "race": {
                String[] counts = argument(step).split(":");
                List<byte[]> packets = new ArrayList<>();
                if (counts.length > 2) {
                    for (String packet : counts[2].split(",")) {
                        packets.add(HEX.parseHex(packet));
                    }
                }
                return Race.run(Integer.parseInt(counts[0]), Integer.parseInt(counts[1]), packets,
                        () -> usesIr() ? ir().quorvaneInit() : plain().quorvaneInit(),
                        () -> usesIr() ? ir().quorvaneExit() : plain().quorvaneExit(),
                        this::processNativeCommand);
            }
            case "session":
                return session.run(argument(step));
            case "available":
                return SessionSteps.available();
            case "reason":
                return SessionSteps.reason();
            case "parked":
                return String.valueOf(QuorvaneDiagnostics.isCallbackLoopParked());
            case "hoststate":
                return String.valueOf(QuorvaneDiagnostics.hostState());
            case "hostdeath":
                return String.valueOf(QuorvaneDiagnostics.awaitHostDeath(Long.parseLong(argument(step))));
            case "await":
                return await(argument(step));
            case "simlog":
                return awaitSimLog(argument(step));
            case "park":
                return park();
            case "host":
                return host.run(argument(step));
            case "senders":
                return host.senders(argument(step));
            case "repeat": {
                String[] countAndStep = argument(step).split(":", 2);
                int count = Integer.parseInt(countAndStep[0]);
                for (int i = 0; i < count; i++) {
                    execute(countAndStep[1]);
                }
                return "done " + count;
            }
            case "system-exit":
                System.exit(Integer.parseInt(argument(step)));
                return "still running";
            default:
                throw new IllegalArgumentException("unknown step");
        }
    }

    private boolean usesIr() {
        return pluginClass.equals("ir") || pluginClass.equals("bareir");
    }

    private QuorvanePlugin plain() {
        if (plain == null) {
            plain = pluginClass.equals("bare") ? new QuorvanePlugin() : new RecordingPlugins.Plain(loop);
        }
        return plain;
    }

    private QuorvaneIRPlugin ir() {
        if (ir == null) {
            ir = pluginClass.equals("bareir") ? new QuorvaneIRPlugin() : new RecordingPlugins.Ir(loop);
        }
        return ir;
    }

    private boolean processNativeCommand(byte[] packet) {
        return usesIr() ? ir().processNativeCommand(packet) : plain().processNativeCommand(packet);
    }

    private String await(String prefix) throws InterruptedException {
        long deadline = System.currentTimeMillis() + AWAIT_MILLIS;
        synchronized (reported) {
            while (reported.stream().noneMatch(line -> line.startsWith(prefix))) {
                long left = deadline - System.currentTimeMillis();
                if (left <= 0) {
                    return "timeout";
                }
                reported.wait(left);
            }
        }
        return "ok";
    }

    private static String awaitSimLog(String text) throws IOException, InterruptedException {
        Path log = Path.of(System.getenv("QUORVANE_SIM_LOG"));
        long deadline = System.currentTimeMillis() + AWAIT_MILLIS;
        while (!Files.exists(log) || !Files.readString(log, StandardCharsets.ISO_8859_1).contains(text)) {
            if (System.currentTimeMillis() > deadline) {
                return "timeout";
            }
            Thread.sleep(5);
        }
        return "ok";
    }

    /** Tells the test that everything before is done, then holds the process until stdin ends. */
    private String park() throws IOException {
        report("park reached");
        while (System.in.read() >= 0) {
            // the test closes stdin to let the driver go on
        }
        return "released";
    }

    /** Called from the main thread and from the callback loop's thread. */
    private void report(String line) {
        synchronized (reported) {
            try {
                Files.writeString(results, line + "\n", StandardCharsets.UTF_8,
                        StandardOpenOption.CREATE, StandardOpenOption.APPEND, StandardOpenOption.SYNC);
            } catch (IOException e) {
                throw new UncheckedIOException(e);
            }
            reported.add(line);
            reported.notifyAll();
        }
    }
}
