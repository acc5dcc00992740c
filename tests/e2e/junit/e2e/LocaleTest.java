package e2e;

import static e2e.BridgeTexts.DUMP_ARGUMENT_TYPE_FORMAT;
import static e2e.BridgeTexts.DUMP_ARGUMENT_TYPE_VALUE_FORMAT;
import static e2e.BridgeTexts.DUMP_ELAPSED_FORMAT;
import static e2e.BridgeTexts.DUMP_END;
import static e2e.BridgeTexts.DUMP_LD_NUMBER_FORMAT;
import static e2e.BridgeTexts.DUMP_LD_TARGET_ID_FORMAT;
import static e2e.BridgeTexts.DUMP_PROGRESS_FORMAT;
import static e2e.EventPackets.FIRST;
import static e2e.EventPackets.REPORT_EVENTS;
import static e2e.EventPackets.SIM_CONTROL;
import static e2e.EventPackets.WAIT_FOR_EVENT_THREADS;
import static e2e.EventPackets.registration;
import static e2e.EventPackets.report;
import static e2e.EventPackets.waitForEventThreads;
import static e2e.Library.IR;
import static e2e.Library.IR2;
import static e2e.Texts.format;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The JVM sets the C library's locale from the environment, and a German one
 * prints "%f" with a decimal comma. The bridge's console texts are fixed
 * byte for byte: under LANG, LC_ALL or LC_NUMERIC set to German (made with
 * localedef for the test) the event dump with its progress value and the
 * command summaries come out as under the C locale.
 */
class LocaleTest {
    static final List<Library> BOTH = List.of(IR, IR2);
    @TempDir
    static Path locales;

    @BeforeAll
    static void makeTheGermanLocale() throws Exception {
        Process localedef = new ProcessBuilder("localedef", "-i", "de_DE", "-f", "UTF-8",
                locales.resolve("de_DE.UTF-8").toString()).inheritIO().start();
        localedef.waitFor();
        // Status 1 means warnings; the files tell whether it was made.
        assertTrue(Files.exists(locales.resolve("de_DE.UTF-8/LC_NUMERIC")),
                "localedef made no de_DE.UTF-8 (the package locales, see scripts/setup.sh)");
    }

    /** A rebuild progress event (argument type 7) at 32768/65535. */
    static byte[] progressEvent() {
        byte[] record = EventRecords.event(FIRST, 7, 4101, 103, 1, 0, "Rebuild progress on VD 02/2");
        record[28] = 7;
        putU16(record, 44, 2);
        record[46] = 2;
        putU16(record, 48, 32768);
        putU16(record, 50, 754);
        return record;
    }

    private static void putU16(byte[] bytes, int offset, int value) {
        bytes[offset] = (byte) value;
        bytes[offset + 1] = (byte) (value >>> 8);
    }

    static List<String> progressDumpPrints(byte[] record) {
        List<String> prints = new ArrayList<>(EventRecords.dumpPrints(record));
        int tail = prints.indexOf(format(DUMP_ARGUMENT_TYPE_VALUE_FORMAT, 0));
        prints.subList(tail, prints.size()).clear();
        prints.addAll(List.of(format(DUMP_ARGUMENT_TYPE_VALUE_FORMAT, 7),
                format(DUMP_ARGUMENT_TYPE_FORMAT, "DQ_EVT_ARGS_LD_PROG"), format(DUMP_LD_TARGET_ID_FORMAT, 2),
                format(DUMP_LD_NUMBER_FORMAT, 2), format(DUMP_PROGRESS_FORMAT, "50.000763"),
                format(DUMP_ELAPSED_FORMAT, 754), DUMP_END));
        return prints;
    }

    @ParameterizedTest(name = "{0}={1}")
    @CsvSource({"LC_ALL, C", "LC_ALL, de_DE.UTF-8", "LANG, de_DE.UTF-8", "LC_NUMERIC, de_DE.UTF-8"})
    void consoleTextsFollowNoLocale(String variable, String value, @TempDir Path dir) throws Exception {
        byte[] record = progressEvent();
        BridgeChild child = BridgeChild.in(dir).libraries(IR, IR2).environment("LOCPATH", locales.toString());
        for (String name : List.of("LC_ALL", "LANG", "LC_NUMERIC")) {
            child.environment(name, name.equals(variable) ? value : "");
        }
        ChildResult run = child
                .steps("init", registration(FIRST), "loop=268", report(FIRST, record), waitForEventThreads(FIRST),
                        "stop", "join", "exit")
                .run().assertClean();

        new ThreadedOutput()
                .mainTrace(Texts.defaultInitTrace(BOTH))
                .command(0, 1, FIRST, 0)
                .command(SIM_CONTROL, REPORT_EVENTS, FIRST, 0).command(SIM_CONTROL, WAIT_FOR_EVENT_THREADS, FIRST, 0)
                .exit(0)
                .event(progressDumpPrints(record))
                .assertMatches(run);
    }
}
