package e2e;

import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * The controller libraries in the bridge's host process: a host that dies
 * costs the calls in flight, never the JVM; exit and init start a new one;
 * the host never outlives the JVM; nothing outside the JVM can reach it.
 * Runs in process isolation only.
 */
class HostContainmentTest {
    static final byte[] EVENT_A = EventRecords.event(0x01000000, 3, 11, 0x1F0, 0xFFFF, 1, "First event");
    static final byte[] EVENT_B = EventRecords.event(0x01000000, 3, 12, 0x1F1, 0x0002, 2, "Second event");
    static final long BOUND_MILLIS = 10_000;

    @Test
    void aKilledHostFailsEveryCallInFlightThenExitAndInitStartAFreshOne(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("init", registration(FIRST), "loop=268", "callback=step:await=host killed",
                        report(FIRST, EVENT_A), "await=delivered", "senders=4", "host=kill", "senders=join",
                        "version", "stop", "join", "exit",
                        "init", registration(FIRST), "loop=268", report(FIRST, EVENT_B),
                        "await=delivered same-array " + Packets.hex(EVENT_B), "stop", "join", "exit", "host=gone")
                .run().assertClean();

        Matcher senders = Pattern.compile("alive=0 failed=4 untouched=4 ranBeforeKill=4 slowestMs=(\\d+)")
                .matcher(run.outcomes("senders").get(1));
        assertTrue(senders.find(), run::toString);
        assertTrue(Long.parseLong(senders.group(1)) < 1000, "every call in flight returns within a second; " + run);
        assertEquals(List.of("true", "true"), run.outcomes("init"), run::toString);
        assertEquals(List.of("false", "true"), run.outcomes("exit"), run::toString);
        assertEquals(List.of("returned", "returned"), run.outcomes("join"), run::toString);
        assertEquals("", run.outcome("version"), "the version report of a dead host is empty; " + run);
        assertEquals(List.of("killed", "yes"), run.outcomes("host"), run::toString);
        assertEquals(2, run.outcomes("delivered").size(), run::toString);

        String died = String.format(BridgeTexts.HOST_DIED_FORMAT, "killed by signal 9", "processNativeCommand cmdType 4 cmd 0");
        assertEquals(1, occurrences(run.trace(), died), "one line names the death and the last command; " + run);
        assertTrue(run.trace().indexOf(died) < run.trace().indexOf(
                String.format(BridgeTexts.HOST_NOT_RUN_FORMAT, "processNativeCommand", "killed by signal 9")),
                "the death's line comes first; " + run);
        String notRun = String.format(BridgeTexts.HOST_NOT_RUN_FORMAT, "processNativeCommand", "killed by signal 9");
        assertTrue(occurrences(run.trace(), notRun) >= 4, "each failed command says why; " + run);
        assertTrue(run.trace().contains(String.format(BridgeTexts.HOST_NOT_RUN_FORMAT, "getVersion", "killed by signal 9")),
                run::toString);
    }

    @Test
    void aSessionLearnsOfTheHostsDeathAndReopens(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2)
                .steps("session=open-host", "session=send", "host=kill", "await=host-died", "session=send",
                        "session=reopen", "session=send", "session=close")
                .run().assertClean();

        assertEquals("killed by signal 9", run.outcome("host-died"), run::toString);
        assertEquals(List.of("opened", "true", "false", "reopened", "true", "closed"), run.outcomes("session"),
                run::toString);
    }

    @Test
    void theHostEndsWithTheJvmWhetherItExitsOrIsKilled(@TempDir Path dir) throws Exception {
        ChildResult exited = BridgeChild.in(dir.resolve("exits")).libraries(IR, IR2)
                .steps("init", "host=pid").run().assertClean();
        awaitGone(hostPid(exited.outcome("host")), "after the JVM exited without quorvaneExit");

        BridgeChild.Running running = BridgeChild.in(dir.resolve("killed")).libraries(IR, IR2)
                .steps("init", "host=pid", "park").start();
        running.awaitResult("park reached");
        long pid = hostPid(ChildResult.readResults(dir.resolve("killed")).stream()
                .filter(line -> line.startsWith("host ")).findFirst().orElseThrow().substring(5));
        running.kill();
        awaitGone(pid, "after the JVM was killed");
    }

    @Test
    void theHostRefusesToRunByHandAndHasNothingAnotherProcessCouldOpen(@TempDir Path dir) throws Exception {
        Process byHand = new ProcessBuilder(BuildPaths.BRIDGE_DIR.resolve("quorvanejni-host").toString())
                .redirectErrorStream(true).start();
        assertTrue(byHand.waitFor(BOUND_MILLIS, TimeUnit.MILLISECONDS), "the host run by hand must end at once");
        assertEquals(2, byHand.exitValue());
        assertEquals(BridgeTexts.HOST_RUN_BY_HAND,
                new String(byHand.getInputStream().readAllBytes(), StandardCharsets.UTF_8));

        BridgeChild.Running running = BridgeChild.in(dir).libraries(IR, IR2).steps("init", "host=pid", "park").start();
        running.awaitResult("park reached");
        long pid = hostPid(ChildResult.readResults(dir).stream()
                .filter(line -> line.startsWith("host ")).findFirst().orElseThrow().substring(5));
        try {
            // Every descriptor is unnamed: sockets without an address, pipes, the
            // shared memory's memfd; nothing in a file system or the socket namespace.
            List<String> unnamedSockets = new ArrayList<>();
            for (Path fd : Files.list(Path.of("/proc/" + pid + "/fd")).toList()) {
                String target = Files.readSymbolicLink(fd).toString();
                assertFalse(target.startsWith("/dev/shm"), "a named shared object: " + target);
                if (target.startsWith("socket:[")) {
                    unnamedSockets.add(target.substring(8, target.length() - 1));
                }
            }
            assertFalse(unnamedSockets.isEmpty(), "the control channel is a socket");
            for (String line : Files.readAllLines(Path.of("/proc/" + pid + "/net/unix"))) {
                String[] columns = line.trim().split("\\s+");
                if (columns.length > 6 && unnamedSockets.contains(columns[6])) {
                    assertEquals(7, columns.length, "the channel's socket has an address: " + line);
                }
            }
            // Another user cannot look into the host (not dumpable: no /proc access).
            Process other = new ProcessBuilder("runuser", "-u", "nobody", "--", "ls", "/proc/" + pid + "/fd")
                    .redirectErrorStream(true).start();
            assertTrue(other.waitFor(BOUND_MILLIS, TimeUnit.MILLISECONDS));
            assertTrue(other.exitValue() != 0, "another user listed the host's descriptors");
        } finally {
            running.closeInput();
            running.finish().assertClean();
        }
    }

    private static long hostPid(String outcome) {
        assertTrue(outcome.startsWith("pid "), "no host process: " + outcome);
        return Long.parseLong(outcome.substring(4));
    }

    private static void awaitGone(long pid, String when) throws InterruptedException {
        long deadline = System.currentTimeMillis() + BOUND_MILLIS;
        while (Files.exists(Path.of("/proc/" + pid)) && !isZombie(pid)) {
            assertTrue(System.currentTimeMillis() < deadline, "the host " + pid + " still runs " + when);
            Thread.sleep(10);
        }
    }

    private static boolean isZombie(long pid) {
        try {
            String stat = Files.readString(Path.of("/proc/" + pid + "/stat"));
            return stat.substring(stat.lastIndexOf(')') + 2).startsWith("Z");
        } catch (IOException e) {
            return true;  // gone meanwhile
        }
    }

    private static int occurrences(String text, String part) {
        int count = 0;
        for (int at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1)) {
            count++;
        }
        return count;
    }
}
