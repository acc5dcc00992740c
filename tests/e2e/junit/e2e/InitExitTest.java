package e2e;

import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Library.IR2_NOENTRY;
import static e2e.Library.IR_NOENTRY;
import static e2e.BridgeTexts.INIT_TRUE;
import static e2e.BridgeTexts.LOAD_FAILED;
import static e2e.Texts.exitLines;
import static e2e.Texts.initReturned;
import static e2e.Texts.loaderTrace;
import static e2e.Texts.noControllers;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;

import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * quorvaneInit's outcome for each mix of libraries and initialisation replies,
 * then quorvaneExit twice: the second exit finds both slots unloaded.
 */
class InitExitTest {

    record Case(String name, List<Library> libraries, SimScenario scenario, boolean initResult,
            String initTrace, int exitFirstStatus, boolean exitResult) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Case> cases() {
        return Stream.of(
                new Case("first generation only, one controller", List.of(IR), SimScenario.create(),
                        true, initReturned(1, 0) + INIT_TRUE, 0, true),
                new Case("second generation only, status 5: no controller, still true", List.of(IR2),
                        SimScenario.create().set(2, "init.status", 5),
                        true, initReturned(2, 5) + noControllers(2) + INIT_TRUE, 1, true),
                new Case("first generation only, count 0: still true; its exit status alone decides",
                        List.of(IR), SimScenario.create().set(1, "init.controllers", 0).set(1, "exit.status", 5),
                        true, initReturned(1, 0) + noControllers(1) + INIT_TRUE, 5, false),
                new Case("both, both count 0: false, libraries stay loaded for the exit", List.of(IR, IR2),
                        SimScenario.create().set(1, "init.controllers", 0).set(2, "init.controllers", 0),
                        false, initReturned(1, 0) + noControllers(1) + initReturned(2, 0) + noControllers(2),
                        0, true),
                new Case("both, first status 3, second two controllers", List.of(IR, IR2),
                        SimScenario.create().set(1, "init.status", 3).set(2, "init.controllers", 2),
                        true, initReturned(1, 3) + noControllers(1) + initReturned(2, 0) + INIT_TRUE, 0, true),
                new Case("non-zero status with a non-zero count counts as none", List.of(IR, IR2),
                        SimScenario.create().set(1, "init.status", 4).set(1, "init.controllers", 3)
                                .set(2, "init.status", -1).set(2, "init.controllers", 1),
                        false, initReturned(1, 4) + noControllers(1) + initReturned(2, -1) + noControllers(2),
                        0, true),
                new Case("count bytes 0 0 count as none whatever follows", List.of(IR, IR2),
                        SimScenario.create().set(1, "init.controllers", 0).setHex(1, "init.extra", "ff ff 01")
                                .set(2, "init.controllers", 0).setHex(2, "init.extra", "01"),
                        false, initReturned(1, 0) + noControllers(1) + initReturned(2, 0) + noControllers(2),
                        0, true),
                new Case("count 1 in the first byte, or 256 in the second, is found", List.of(IR, IR2),
                        SimScenario.create().set(1, "init.controllers", 1).set(2, "init.controllers", 256),
                        true, initReturned(1, 0) + initReturned(2, 0) + INIT_TRUE, 0, true),
                new Case("neither file: no command sent", List.of(),
                        SimScenario.create(), false, LOAD_FAILED, 1, false),
                new Case("neither exports its entry point", List.of(IR_NOENTRY, IR2_NOENTRY),
                        SimScenario.create(), false, LOAD_FAILED, 1, false),
                new Case("first has no entry point, second works", List.of(IR_NOENTRY, IR2),
                        SimScenario.create().set(2, "exit.status", 7),
                        true, initReturned(2, 0) + INIT_TRUE, 1, false),
                new Case("both, exit 5 then 0: the line shows the first status only", List.of(IR, IR2),
                        SimScenario.create().set(1, "exit.status", 5).set(2, "exit.status", 0),
                        true, initReturned(1, 0) + initReturned(2, 0) + INIT_TRUE, 5, true),
                new Case("both, exit -2 then 7", List.of(IR, IR2),
                        SimScenario.create().set(1, "exit.status", -2).set(2, "exit.status", 7),
                        true, initReturned(1, 0) + initReturned(2, 0) + INIT_TRUE, -2, false));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void initThenExitTwice(Case c, @TempDir Path dir) throws Exception {
        ChildResult run = BridgeChild.in(dir)
                .libraries(c.libraries.toArray(Library[]::new))
                .scenario(c.scenario.text())
                .steps("init", "exit", "exit")
                .run()
                .assertClean();

        assertEquals(String.valueOf(c.initResult), run.outcome("init"), () -> "init result; " + run);
        assertEquals(List.of(String.valueOf(c.exitResult), "false"), run.outcomes("exit"),
                () -> "exit results; " + run);
        assertEquals(loaderTrace(c.libraries) + c.initTrace, run.trace(), () -> "trace; " + run);
        assertEquals(exitLines(c.exitFirstStatus) + exitLines(1), run.stdout(), () -> "stdout; " + run);
    }
}
