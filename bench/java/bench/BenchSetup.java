package bench;

import java.util.concurrent.atomic.AtomicLong;

import plugins.QuorvanePlugin;
import plugins.packet.CommandPacket;
import plugins.packet.EventRegistration;

/**
 * What every suite needs: the bridge initialised with the simulated libraries, the
 * floor library reaching the same simulated library, and the benchmark's command.
 */
final class BenchSetup {
    /** An ordinary first-generation command that the simulator answers with status 0. */
    static final int CMD_TYPE = 1;
    static final int CMD = 2;
    static final int CTRL_ID = CommandPacket.controllerId(0, 1);
    static final int DATA_LENGTH = 256;
    static final int RECORD_LENGTH = 268;

    final QuorvanePlugin plugin = new QuorvanePlugin();
    final FloorPlugin floor = new FloorPlugin();
    /** Events that reached pluginCallback, through the bridge or the floor. */
    final AtomicLong delivered = new AtomicLong();

    private Thread bridgeLoop;
    private final Thread[] floorLoops = new Thread[Floor.INSTANCES];

    static BenchSetup start() {
        BenchSetup setup = new BenchSetup();
        require(setup.plugin.quorvaneInit(), "quorvaneInit failed: are the simulated libraries on LD_LIBRARY_PATH?");
        require(Floor.open(), "the floor library cannot reach libquorvaneir.so");
        Floor.prepareCommandTexts(CMD_TYPE, CMD, CTRL_ID);
        setup.plugin.setEventListener(record -> setup.delivered.incrementAndGet());
        return setup;
    }

    /** Ends the bridge's session and starts it again in an isolation mode, "none" or "process"; no loop may run. */
    static void reinit(QuorvanePlugin plugin, String mode) {
        plugin.quorvaneExit();
        System.setProperty("quorvanejni.isolation", mode);
        require(plugin.quorvaneInit(), "quorvaneInit with quorvanejni.isolation=" + mode + " failed");
    }

    static byte[] newCommandPacket() {
        return CommandPacket.create(CMD_TYPE, CMD, CTRL_ID, DATA_LENGTH).bytes();
    }

    /** Bytes that one first-generation command adds to the trace file: its four texts. */
    static long traceBytesPerCommand() {
        return String.format("Call sent to quorvane cmdtype %d cmd %d!!\n", CMD_TYPE, CMD).length()
                + String.format("Inside the RouteProcessLibCommand with controller id: %d.\n", CTRL_ID).length()
                + String.format("The libType obtained is %d.\n", CTRL_ID >>> 24).length()
                + String.format("Call Returned from quorvane cmdtype %x cmd %x!!\n", CMD_TYPE, CMD).length();
    }

    /** Checks a packet that came back from either command path. */
    static void checkCommandResult(boolean returned, byte[] packet) {
        CommandPacket reply = CommandPacket.wrap(packet);
        require(returned && reply.status() == 0, "command failed: returned " + returned + ", status " + reply.status());
    }

    /**
     * Starts the callback loops (the bridge's and each floor instance's), learns the address of
     * the bridge's AENHandler from a registration sent through the bridge, then points
     * the simulator at the bench's timing callback, which forwards to either handler.
     */
    int startEvents() {
        CommandPacket registration = EventRegistration.create(CTRL_ID);
        require(plugin.processNativeCommand(registration.bytes()) && registration.status() == 0,
                "event registration through the bridge failed");
        int aenHandler = EventRegistration.callbackWord(registration, 0);
        require(aenHandler != 0, "the bridge planted no event callback");

        bridgeLoop = new Thread(() -> plugin.startCallbackThread(new byte[RECORD_LENGTH]), "bridge-callback-loop");
        bridgeLoop.setDaemon(true);
        bridgeLoop.start();
        for (int i = 0; i < floorLoops.length; i++) {
            final int instance = i;
            floorLoops[i] = new Thread(() -> Floor.runCallbackLoop(instance, plugin, new byte[RECORD_LENGTH]),
                    "floor-callback-loop-" + i);
            floorLoops[i].setDaemon(true);
            floorLoops[i].start();
        }
        require(Floor.registerTimedCallback(), "the simulator refused the timing callback");
        return aenHandler;
    }

    void stopEvents() throws InterruptedException {
        QuorvanePlugin.stopCallbackThread();
        bridgeLoop.join(10_000);
        for (int i = 0; i < floorLoops.length; i++) {
            Floor.stopCallbackLoop(i);
            floorLoops[i].join(10_000);
        }
    }

    static void require(boolean condition, String message) {
        if (!condition) {
            throw new IllegalStateException(message);
        }
    }
}
