package plugins.demo;

import static plugins.demo.DemoLog.say;

import java.nio.file.Path;
import plugins.QuorvaneIRPlugin;
import plugins.QuorvanePlugin;
import plugins.aen.AenRecord;
import plugins.packet.CommandPacket;
import plugins.packet.EventRegistration;
import plugins.packet.SimControl;

/**
 * Demo console: initialises the bridge, prints the version report, sends commands to
 * controllers of both generations, receives events from the simulated controller
 * libraries and shuts everything down again. Exit status 0 when every step worked.
 */
public final class QuorvaneDemo {
    static final int EXIT_OK = 0;
    static final int EXIT_FAILED = 1;
    static final int EXIT_USAGE = 2;
    static final int EXIT_HUNG = 3;
    static final int EXIT_NO_BRIDGE = 4;

    /** Time for a simulator's event threads to finish once the demo stops asking. */
    private static final int DRAIN_MILLIS = 3000;
    /** Time for the callback loop to return after stopCallbackThread. */
    private static final long JOIN_MILLIS = 5000;
    /** Beyond the run time: after this the demo halts rather than hang. */
    private static final long GRACE_MILLIS = 30000;

    private QuorvaneDemo() {
    }

    public static void main(String[] args) {
        DemoOptions options;
        try {
            options = DemoOptions.parse(args);
        } catch (DemoOptions.UsageException e) {
            say("%s", e.getMessage());
            System.err.println(DemoOptions.USAGE);
            System.exit(EXIT_USAGE);
            return;
        }
        if (options == null) {
            System.err.println(DemoOptions.USAGE);
            System.exit(EXIT_OK);
            return;
        }
        startWatchdog(options.seconds() * 1000L + GRACE_MILLIS);
        int status;
        try {
            status = run(options);
        } catch (InterruptedException e) {
            say("interrupted");
            status = EXIT_FAILED;
        }
        say("trace file: %s", Path.of("quorvanejnidebug.txt").toAbsolutePath());
        say(status == EXIT_OK ? "done: every step worked" : "done with failures, exit status " + status);
        System.out.flush();
        System.exit(status);
    }

    private static int run(DemoOptions options) throws InterruptedException {
        String scenario = System.getenv("QUORVANE_SIM_SCENARIO");
        say("scenario: %s", scenario == null || scenario.isEmpty() ? "none, simulator defaults" : scenario);
        if (options.scenario() != null && !options.scenario().equals(scenario)) {
            say("warning: --scenario %s is not QUORVANE_SIM_SCENARIO; the simulator reads only the environment"
                    + " (scripts/demo.sh sets it)", options.scenario());
        }

        QuorvanePlugin plugin;
        QuorvaneIRPlugin irPlugin;
        try {
            plugin = new QuorvanePlugin();
            irPlugin = new QuorvaneIRPlugin();
        } catch (UnsatisfiedLinkError e) {
            say("cannot load the bridge: %s (java.library.path=%s)", e.getMessage(),
                    System.getProperty("java.library.path"));
            return EXIT_NO_BRIDGE;
        }

        boolean initialised = plugin.quorvaneInit();
        say("quorvaneInit returned %b", initialised);
        if (!initialised) {
            say("no usable controller library, no controller found, or another instance holds the bridge");
            say("quorvaneExit returned %b", plugin.quorvaneExit());
            return EXIT_FAILED;
        }
        say("version report: \"%s\"", QuorvanePlugin.getVersion());

        say("commands:");
        boolean ok = DemoCommands.run(plugin, irPlugin);
        ok &= receiveEvents(options, plugin, irPlugin);

        boolean exited = plugin.quorvaneExit();
        say("quorvaneExit returned %b", exited);
        return ok && exited ? EXIT_OK : EXIT_FAILED;
    }

    /** Registers, receives for the run time and stops the callback loop; false when a step failed. */
    private static boolean receiveEvents(DemoOptions options, QuorvanePlugin plugin, QuorvaneIRPlugin irPlugin)
            throws InterruptedException {
        say("events:");
        // The loop runs before registration, so events of a scenario's schedule never wait for it.
        EventReceiver receiver = EventReceiver.start(plugin);
        boolean ok = true;
        int requested = 0;
        for (int ctrlId : Generations.CONTROLLERS) {
            CommandPacket registration = EventRegistration.create(ctrlId);
            ok &= DemoCommands.send(plugin, irPlugin, registration);
            say("  registered with controller 0x%08X: status %d", ctrlId, registration.status());
            if (options.eventsPerGeneration() == 0 || !simulatorListens(plugin, irPlugin, ctrlId)) {
                continue;
            }
            if (!receiver.running()) {
                say("  the callback loop is not running; asking for no events");
                ok = false;
                break;
            }
            CommandPacket report = SimControl.reportEvents(ctrlId,
                    SampleEvents.forController(ctrlId, options.eventsPerGeneration(), requested + 1));
            DemoCommands.send(plugin, irPlugin, report);
            say("  asked controller 0x%08X for %d events: status %d", ctrlId, options.eventsPerGeneration(),
                    report.status());
            if (report.status() == 0) {
                requested += options.eventsPerGeneration();
            } else {
                ok = false;
            }
        }

        // With a scenario its schedule may still bring events, so listen for the whole time.
        boolean listenFullTime = System.getenv("QUORVANE_SIM_SCENARIO") != null;
        long deadline = System.nanoTime() + options.seconds() * 1_000_000_000L;
        int received = 0;
        int receivedAsked = 0;
        while ((listenFullTime || receivedAsked < requested) && System.nanoTime() < deadline) {
            AenRecord event = receiver.next(Math.min(200, (deadline - System.nanoTime()) / 1_000_000 + 1));
            if (event != null) {
                EventPrinter.print(++received, event);
                receivedAsked += asked(event);
            }
        }

        // No event thread may be left inside the bridge's callback when the loop stops.
        for (int ctrlId : Generations.CONTROLLERS) {
            CommandPacket drain = SimControl.waitForEventThreads(ctrlId, DRAIN_MILLIS);
            DemoCommands.send(plugin, irPlugin, drain);
            say("  event threads of controller 0x%08X: %s, %d callbacks made, %d returned 1", ctrlId,
                    drain.status() == SimControl.WAIT_DONE ? "finished" : "still running after "
                            + DRAIN_MILLIS + " ms",
                    SimControl.callbacksMade(drain), SimControl.callbacksReturnedOne(drain));
            ok &= drain.status() == SimControl.WAIT_DONE;
        }
        for (AenRecord event; (event = receiver.next(0)) != null; ) {
            EventPrinter.print(++received, event);
            receivedAsked += asked(event);
        }

        boolean ended = receiver.stop(JOIN_MILLIS);
        say("stopCallbackThread: loop %s", ended ? "ended" : "still running after " + JOIN_MILLIS + " ms");
        say("received %d events, %d of the %d asked for", received, receivedAsked, requested);
        if (receivedAsked < requested) {
            say("missing %d of the events asked for after %d s", requested - receivedAsked, options.seconds());
        }
        return ok && ended && receivedAsked >= requested;
    }

    /** 1 for an event the demo asked a simulator for, 0 for one of a scenario's. */
    private static int asked(AenRecord event) {
        return event.carriesEvent() && event.registrationId() == SampleEvents.REGISTRATION_ID ? 1 : 0;
    }

    /** True when the controller's simulated library holds a registered callback. */
    private static boolean simulatorListens(QuorvanePlugin plugin, QuorvaneIRPlugin irPlugin, int ctrlId) {
        CommandPacket query = SimControl.query(ctrlId);
        DemoCommands.send(plugin, irPlugin, query);
        boolean listens = query.status() == 0 && SimControl.registeredCallback(query) != 0;
        if (!listens) {
            say("  controller 0x%08X: no simulated library with a registered callback; asking it for no events",
                    ctrlId);
        }
        return listens;
    }

    /** Halts the demo when it has not finished within budgetMillis, so it never hangs. */
    private static void startWatchdog(long budgetMillis) {
        Thread watchdog = new Thread(() -> {
            try {
                Thread.sleep(budgetMillis);
            } catch (InterruptedException e) {
                return;
            }
            say("not finished after %d ms; giving up", budgetMillis);
            System.out.flush();
            Runtime.getRuntime().halt(EXIT_HUNG);
        }, "demo-watchdog");
        watchdog.setDaemon(true);
        watchdog.start();
    }
}
