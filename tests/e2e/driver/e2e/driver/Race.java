package e2e.driver;

import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.locks.LockSupport;
import java.util.function.BooleanSupplier;
import java.util.function.Predicate;

import plugins.QuorvanePlugin;

/**
 * quorvaneInit and quorvaneExit in a loop on one thread while other threads send
 * commands to both generations and ask for the version report, with nothing to
 * keep them apart but the bridge itself. A command into an unloaded library
 * would take the JVM down, and so would a command that reaches a library during
 * or after its exit command and starts threads there. The senders send the
 * given packets in turn, or else a command with a reply rule (7/7).
 */
final class Race {
    /** The reply rule's status for cmdType 7 cmd 7: a library answered. */
    static final int ANSWERED = 5;

    private Race() {
    }

    static String run(int threads, int cycles, List<byte[]> packets, BooleanSupplier init, BooleanSupplier exit,
            Predicate<byte[]> send) throws InterruptedException {
        AtomicBoolean running = new AtomicBoolean(true);
        AtomicInteger commands = new AtomicInteger();
        AtomicInteger refused = new AtomicInteger();
        AtomicInteger versions = new AtomicInteger();
        Set<Integer> statuses = java.util.Collections.synchronizedSet(new TreeSet<>());
        List<Thread> senders = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            int ctrlId = t % 2 == 0 ? 0x01000000 : 0x02000001;
            int firstPacket = t;
            Thread sender = new Thread(() -> {
                int n = 0;
                while (running.get()) {
                    byte[] packet = packets.isEmpty() ? replyRuleCommand(ctrlId)
                            : packets.get((firstPacket + n) % packets.size()).clone();
                    if (!send.test(packet)) {
                        refused.incrementAndGet();
                    }
                    statuses.add((packet[0] & 0xFF) | (packet[1] & 0xFF) << 8 | (packet[2] & 0xFF) << 16
                            | packet[3] << 24);
                    commands.incrementAndGet();
                    if (++n % 8 == 0 && QuorvanePlugin.getVersion() != null) {
                        versions.incrementAndGet();
                    }
                    LockSupport.parkNanos(100_000);
                }
            }, "race-sender-" + t);
            sender.setDaemon(true);
            senders.add(sender);
            sender.start();
        }
        int inits = 0;
        int exits = 0;
        for (int c = 0; c < cycles; c++) {
            inits += init.getAsBoolean() ? 1 : 0;
            LockSupport.parkNanos(1_000_000);
            exits += exit.getAsBoolean() ? 1 : 0;
        }
        running.set(false);
        for (Thread sender : senders) {
            sender.join(10_000);
        }
        return "inits=" + inits + " exits=" + exits + " refused=" + refused.get() + " statuses=" + statuses
                + " commands>0=" + (commands.get() > 0) + " versions>0=" + (versions.get() > 0);
    }

    private static byte[] replyRuleCommand(int ctrlId) {
        byte[] packet = new byte[48];
        packet[4] = 7;
        packet[5] = 7;
        packet[8] = (byte) ctrlId;
        packet[11] = (byte) (ctrlId >>> 24);
        packet[32] = 4;
        return packet;
    }
}
