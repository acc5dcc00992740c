package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.BridgeTexts.AEN_MUTEX;
import static e2e.BridgeTexts.LOCK_FOLDER_PROBLEM_FORMAT;
import static e2e.BridgeTexts.OBJECT_NOT_CREATED_FORMAT;
import static e2e.BridgeTexts.PROCESSED_SEMAPHORE;
import static e2e.BridgeTexts.SECOND_INSTANCE;
import static e2e.BridgeTexts.SYNC_OBJECT_FAILED_FORMAT;
import static e2e.BridgeTexts.WAIT_SEMAPHORE;
import static e2e.Texts.defaultInitTrace;
import static e2e.Texts.format;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The three named objects refuse a second instance, in this process or in
 * another one that shares the names folder, and only for as long as their
 * holder lives. They are claimed before any library is touched, so a refused
 * init loads and initialises nothing: no trace line, no command in the
 * simulator's log.
 */
class NamedObjectsTest {
    static final List<Library> BOTH = List.of(IR, IR2);

    private static long initCommands(ChildResult run) {
        return SimLog.commands(run).stream().filter(SimLog.Command::isInit).count();
    }

    @Test
    void secondInitInTheSameProcessIsRefused(@TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir).libraries(IR, IR2).steps("init", "init").run().assertClean();

        assertEquals(List.of("true", "false"), run.outcomes("init"), run::toString);
        assertEquals(SECOND_INSTANCE, run.stdout(), run::toString);
        assertEquals(defaultInitTrace(BOTH), run.trace(), run::toString);
        assertEquals(2, initCommands(run), "one init command per library, from the first call: " + run);
    }

    /** The holder ends normally (stdin closed) or is killed with SIGKILL. */
    @ParameterizedTest(name = "holder {0}")
    @ValueSource(strings = {"exits", "is killed"})
    void otherProcessIsRefusedWhileTheHolderLives(String holderEnd, @TempDir Path dir) throws Exception {
        Path names = BridgeChild.privateFolder(dir.resolve("shared-names"));
        BridgeChild.Running holder = BridgeChild.in(dir.resolve("holder")).libraries(IR, IR2)
                .namesFolder(names).steps("init", "park").start();
        holder.awaitResult("park reached");

        ChildResult refused = BridgeChild.in(dir.resolve("refused")).libraries(IR, IR2)
                .namesFolder(names).steps("init").run().assertClean();
        assertEquals("false", refused.outcome("init"), refused::toString);
        assertEquals(SECOND_INSTANCE, refused.stdout(), refused::toString);
        assertEquals("", refused.trace(), refused::toString);
        assertEquals("", refused.simLog(), "the refused process loaded no library: " + refused);

        if (holderEnd.equals("exits")) {
            holder.closeInput();
            ChildResult ended = holder.finish().assertClean();
            assertEquals("true", ended.outcome("init"), ended::toString);
            assertEquals("", ended.stdout(), ended::toString);
        } else {
            holder.kill();
        }

        ChildResult accepted = BridgeChild.in(dir.resolve("accepted")).libraries(IR, IR2)
                .namesFolder(names).steps("init").run().assertClean();
        assertEquals("true", accepted.outcome("init"), accepted::toString);
        assertEquals("", accepted.stdout(), accepted::toString);
        assertEquals(defaultInitTrace(BOTH), accepted.trace(), accepted::toString);
    }

    /**
     * Another process holds only the second or only the third name. The
     * objects that the refused call created are closed again, so once the
     * name is free a retry in the same process succeeds.
     */
    @ParameterizedTest(name = "{0} held elsewhere")
    @ValueSource(strings = {PROCESSED_SEMAPHORE, AEN_MUTEX})
    void laterObjectHeldElsewhereLeavesNothingBehind(String heldName, @TempDir Path dir) throws Exception {
        Path names = BridgeChild.privateFolder(dir.resolve("shared-names"));
        Process nameHolder = holdName(names, heldName);
        try {
            BridgeChild.Running child = BridgeChild.in(dir.resolve("child")).libraries(IR, IR2)
                    .namesFolder(names).steps("init", "park", "init").start();
            child.awaitResult("park reached");
            nameHolder.getOutputStream().close();
            assertTrue(nameHolder.waitFor(BridgeChild.TIMEOUT_SECONDS, TimeUnit.SECONDS), "flock holder ended");
            child.closeInput();
            ChildResult run = child.finish().assertClean();

            assertEquals(List.of("false", "true"), run.outcomes("init"), run::toString);
            assertEquals(SECOND_INSTANCE, run.stdout(), run::toString);
            assertEquals(defaultInitTrace(BOTH), run.trace(), run::toString);
            assertEquals(2, initCommands(run), "only the accepted call initialised: " + run);
        } finally {
            nameHolder.destroyForcibly().waitFor();
        }
    }

    /** The lock folder is another user's: named in the trace, and no library touched. */
    @Test
    void unusableLockFolderFailsTheCreation(@TempDir Path dir) throws Exception {
        Path names = BridgeChild.privateFolder(dir.resolve("names"));
        Files.setOwner(names, names.getFileSystem().getUserPrincipalLookupService().lookupPrincipalByName("nobody"));
        ChildResult run = BridgeChild.in(dir.resolve("child")).libraries(IR, IR2)
                .namesFolder(names).steps("init").run().assertClean();

        assertEquals("false", run.outcome("init"), run::toString);
        assertEquals(format(SYNC_OBJECT_FAILED_FORMAT, 13), run.stdout(), run::toString);  // EACCES
        String problem = format(LOCK_FOLDER_PROBLEM_FORMAT, BridgeChild.LOCK_FOLDER_SEEN_BY_CHILD,
                "owned by uid 65534 (errno 13)");
        assertEquals(format(OBJECT_NOT_CREATED_FORMAT, WAIT_SEMAPHORE, problem), run.trace(), run::toString);
        assertEquals("", run.simLog(), run::toString);
    }

    /**
     * Holds the name's lock file the way a bridge in another process does
     * (flock), until the returned process's stdin is closed.
     */
    private static Process holdName(Path names, String name) throws Exception {
        Path lock = names.resolve(name + ".lock");
        Process holder = new ProcessBuilder("flock", "--exclusive", lock.toString(),
                "sh", "-c", "echo held; cat >/dev/null")
                .redirectErrorStream(true).start();
        String line = new String(holder.getInputStream().readNBytes(5));
        assertEquals("held\n", line, "flock holder started");
        return holder;
    }
}
