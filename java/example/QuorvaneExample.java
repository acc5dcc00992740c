import plugins.aen.AenRecord;
import plugins.packet.CommandPacket;
import plugins.packet.EventRegistration;
import plugins.packet.LibraryCommands;
import plugins.session.QuorvaneInitException;
import plugins.session.QuorvaneSession;

/** Opens the bridge, asks a controller for its version, listens for events a while, closes. */
public final class QuorvaneExample {
    public static void main(String[] args) throws InterruptedException {
        // open() runs quorvaneInit and starts the callback loop on a daemon thread;
        // close() at the end of the block stops the loop and runs quorvaneExit.
        try (QuorvaneSession session = QuorvaneSession.open(QuorvaneExample::onEvent)) {
            System.out.println("bridge: " + session.version());

            int controller = CommandPacket.controllerId(CommandPacket.LIB_TYPE_IR2, 1);
            CommandPacket version = LibraryCommands.version(controller);
            session.send(version);                              // status and reply come back in the packet
            System.out.printf("controller 0x%08X: status %d, version %s%n",
                    controller, version.status(), LibraryCommands.versionText(version));

            session.send(EventRegistration.create(controller)); // from now on events reach onEvent
            Thread.sleep(args.length > 0 ? Long.parseLong(args[0]) : 1000);
        } catch (QuorvaneInitException e) {
            System.err.println(e.getMessage());                 // the bridge's reason (also e.reason(), e.detail())
            System.exit(1);
        }
    }

    /** Runs on the session's loop thread; the record is a copy and may be kept. */
    private static void onEvent(AenRecord event) {
        System.out.println("event " + Integer.toUnsignedLong(event.sequenceNumber()) + ": " + event.description());
    }
}
