package plugins.demo;

import static plugins.demo.DemoLog.say;

import java.nio.file.Paths;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import plugins.aen.AenRecord;
import plugins.packet.CommandPacket;
import plugins.packet.EventRegistration;
import plugins.session.QuorvaneInitException;
import plugins.session.QuorvaneSession;
import plugins.sim.SimControl;

/**
 * Demo console: opens a session with the bridge, prints the version report, sends
 * commands to controllers of both generations, receives events from the simulated
 * controller libraries and closes the session again. Exit status 0 when every step worked.
 */
public final class QuorvaneDemo {
    static final int EXIT_OK = 0;
    static final int EXIT_FAILED = 1;
    static final int EXIT_USAGE = 2;
    static final int EXIT_HUNG = 3;
    static final int EXIT_NO_BRIDGE = 4;

    /** Time for a simulator's event threads to finish once the demo stops asking. */
    private static final int DRAIN_MILLIS = 3000;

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
        int status;
        try {
            status = run(options);
        } catch (InterruptedException e) {
            say("interrupted");
            status = EXIT_FAILED;
        }
        say("trace file: %s", Paths.get("quorvanejnidebug.txt").toAbsolutePath());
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

        // The listener only copies each record into the queue, so the reporting
        // controller library is held no longer than needed; the main thread prints them.
        LinkedBlockingQueue<AenRecord> arrived = new LinkedBlockingQueue<>();
        QuorvaneSession session;
        try {
            session = QuorvaneSession.open(arrived::add,
                    (event, failure) -> say("the listener failed on event %d: %s", event.sequenceNumber(), failure));
        } catch (UnsatisfiedLinkError e) {
            say("cannot load the bridge: %s", e.getMessage());
            return EXIT_NO_BRIDGE;
        } catch (QuorvaneInitException e) {
            say("%s", e.getMessage());
            return EXIT_FAILED;
        }
        say("session open: quorvaneInit returned true, callback loop on thread %s", QuorvaneSession.LOOP_THREAD_NAME);
        boolean ok;
        try {
            say("version report: \"%s\"", session.version());
            say("commands:");
            ok = DemoCommands.run(session);
            ok &= receiveEvents(options, session, arrived);
        } finally {
            session.close();
        }
        boolean ended = !session.isLoopRunning();
        say("session closed: callback loop %s, quorvaneExit run", ended ? "ended" : "still running");
        if (!ended) {
            return EXIT_HUNG;
        }
        return ok ? EXIT_OK : EXIT_FAILED;
    }

    /** Registers and receives for the run time; false when a step failed. */
    private static boolean receiveEvents(DemoOptions options, QuorvaneSession session,
            LinkedBlockingQueue<AenRecord> arrived) throws InterruptedException {
        say("events:");
        boolean ok = true;
        int requested = 0;
        for (int ctrlId : Generations.CONTROLLERS) {
            CommandPacket registration = EventRegistration.create(ctrlId);
            ok &= DemoCommands.send(session, registration);
            say("  registered with controller 0x%08X: status %d", ctrlId, registration.status());
            if (options.eventsPerGeneration() == 0 || !simulatorListens(session, ctrlId)) {
                continue;
            }
            if (!session.isLoopRunning()) {
                say("  the callback loop is not running; asking for no events");
                ok = false;
                break;
            }
            CommandPacket report = SimControl.reportEvents(ctrlId,
                    SampleEvents.forController(ctrlId, options.eventsPerGeneration(), requested + 1));
            DemoCommands.send(session, report);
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
            long waitMillis = Math.min(200, (deadline - System.nanoTime()) / 1_000_000 + 1);
            AenRecord event = arrived.poll(waitMillis, TimeUnit.MILLISECONDS);
            if (event != null) {
                EventPrinter.print(++received, event);
                receivedAsked += asked(event);
            }
        }

        // No event thread may be left inside the bridge's callback when the loop stops.
        for (int ctrlId : Generations.CONTROLLERS) {
            CommandPacket drain = SimControl.waitForEventThreads(ctrlId, DRAIN_MILLIS);
            DemoCommands.send(session, drain);
            say("  event threads of controller 0x%08X: %s, %d callbacks made, %d returned 1", ctrlId,
                    drain.status() == SimControl.WAIT_DONE ? "finished" : "still running after "
                            + DRAIN_MILLIS + " ms",
                    SimControl.callbacksMade(drain), SimControl.callbacksReturnedOne(drain));
            ok &= drain.status() == SimControl.WAIT_DONE;
        }
        for (AenRecord event; (event = arrived.poll()) != null; ) {
            EventPrinter.print(++received, event);
            receivedAsked += asked(event);
        }

        say("received %d events, %d of the %d asked for", received, receivedAsked, requested);
        if (receivedAsked < requested) {
            say("missing %d of the events asked for after %d s", requested - receivedAsked, options.seconds());
        }
        return ok && receivedAsked >= requested;
    }

    /** 1 for an event the demo asked a simulator for, 0 for one of a scenario's. */
    private static int asked(AenRecord event) {
        return event.carriesEvent() && event.registrationId() == SampleEvents.REGISTRATION_ID ? 1 : 0;
    }

    /** True when the controller's simulated library holds a registered callback. */
    private static boolean simulatorListens(QuorvaneSession session, int ctrlId) {
        CommandPacket query = SimControl.query(ctrlId);
        DemoCommands.send(session, query);
        boolean listens = query.status() == 0 && SimControl.registeredCallback(query) != 0;
        if (!listens) {
            say("  controller 0x%08X: no simulated library with a registered callback; asking it for no events",
                    ctrlId);
        }
        return listens;
    }
}
