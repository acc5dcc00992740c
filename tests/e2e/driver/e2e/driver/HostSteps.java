package e2e.driver;

import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.Predicate;

/**
 * Steps about the bridge's host process, seen from the JVM that started it:
 * host=pid|kill|gone|gone-await, and senders=THREADS / senders=join, threads
 * that send commands until one fails.
 */
final class HostSteps {
    private static final long JOIN_MILLIS = 10_000;
    /** Written into every sender's status word: a failed call must leave it. */
    private static final int MARK = 0x5A5A5A5A;

    private final Predicate<byte[]> send;
    private final List<Thread> senders = new ArrayList<>();
    private final AtomicBoolean running = new AtomicBoolean(true);
    private final AtomicInteger failed = new AtomicInteger();
    private final AtomicInteger untouched = new AtomicInteger();
    private final AtomicInteger ranBeforeKill = new AtomicInteger();
    private final AtomicLong slowestAfterKillNanos = new AtomicLong();
    private volatile long killedAt;

    HostSteps(Predicate<byte[]> send) {
        this.send = send;
    }

    String run(String step) throws InterruptedException {
        switch (step) {
            case "pid":
                return host().map(h -> "pid " + h.pid()).orElse("none");
            case "kill": {
                Optional<ProcessHandle> host = host();
                if (host.isEmpty()) {
                    return "none";
                }
                // Every sender in the middle of its commands first.
                long deadline = System.currentTimeMillis() + JOIN_MILLIS;
                while (ranBeforeKill.get() < senders.size()) {
                    if (System.currentTimeMillis() > deadline) {
                        return "senders never all sent";  // the kill would not meet them in their commands
                    }
                    Thread.sleep(1);
                }
                killedAt = System.nanoTime();
                host.get().destroyForcibly();
                host.get().onExit().orTimeout(JOIN_MILLIS, TimeUnit.MILLISECONDS).join();
                return "killed";
            }
            case "gone":
                return host().isEmpty() ? "yes" : "no";
            case "gone-await": {
                long deadline = System.currentTimeMillis() + JOIN_MILLIS;
                while (host().isPresent()) {
                    if (System.currentTimeMillis() > deadline) {
                        return "still there";
                    }
                    Thread.sleep(5);
                }
                return "gone";
            }
            default:
                throw new IllegalArgumentException("host=" + step);
        }
    }

    /** senders=THREADS starts them; senders=join waits for them and reports. */
    String senders(String argument) throws InterruptedException {
        if (!argument.equals("join")) {
            int threads = Integer.parseInt(argument);
            for (int t = 0; t < threads; t++) {
                int ctrlId = t % 2 == 0 ? 0x01000000 : 0x02000001;
                Thread sender = new Thread(() -> sendUntilOneFails(ctrlId), "host-sender-" + t);
                sender.setDaemon(true);
                senders.add(sender);
                sender.start();
            }
            return "started";
        }
        long deadline = System.currentTimeMillis() + JOIN_MILLIS;
        for (Thread sender : senders) {
            sender.join(Math.max(1, deadline - System.currentTimeMillis()));
        }
        running.set(false);
        long alive = senders.stream().filter(Thread::isAlive).count();
        return "alive=" + alive + " failed=" + failed.get() + " untouched=" + untouched.get()
                + " ranBeforeKill=" + ranBeforeKill.get() + " slowestMs="
                + TimeUnit.NANOSECONDS.toMillis(slowestAfterKillNanos.get());
    }

    private void sendUntilOneFails(int ctrlId) {
        boolean counted = false;
        while (running.get()) {
            byte[] packet = new byte[48];
            packet[0] = 0x5A;
            packet[1] = 0x5A;
            packet[2] = 0x5A;
            packet[3] = 0x5A;
            packet[4] = 4; // a version command: every library answers it
            packet[8] = (byte) ctrlId;
            packet[11] = (byte) (ctrlId >>> 24);
            packet[32] = 4;
            boolean ran = send.test(packet);
            long done = System.nanoTime();
            if (ran) {
                if (!counted && killedAt == 0) {
                    counted = true;
                    ranBeforeKill.incrementAndGet();
                }
                continue;
            }
            failed.incrementAndGet();
            int status = (packet[0] & 0xFF) | (packet[1] & 0xFF) << 8 | (packet[2] & 0xFF) << 16 | packet[3] << 24;
            if (status == MARK) {
                untouched.incrementAndGet();
            }
            if (killedAt != 0) {
                slowestAfterKillNanos.accumulateAndGet(done - killedAt, Math::max);
            }
            return;
        }
    }

    /** The JVM's child quorvanejni-host, if there is one. */
    static Optional<ProcessHandle> host() {
        return ProcessHandle.current().children()
                .filter(p -> p.isAlive() && p.info().command().map(c -> c.endsWith("/quorvanejni-host")).orElse(false))
                .findFirst();
    }
}
