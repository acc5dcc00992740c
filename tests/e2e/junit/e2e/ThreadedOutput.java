package e2e;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The expected texts of a child in which library threads report events: the
 * driver's main thread, the callback loop's thread and each event's library
 * thread each get their own ordered list, for the trace file and for standard
 * output. Trace texts are whole lines; stdout texts are whole prints.
 */
final class ThreadedOutput {
    private final List<List<String>> trace = new ArrayList<>();
    private final List<List<String>> stdout = new ArrayList<>();
    private final List<String> mainTrace = new ArrayList<>();
    private final List<String> mainStdout = new ArrayList<>();
    private final List<String> loopTrace = new ArrayList<>();
    private final List<String> loopStdout = new ArrayList<>();

    ThreadedOutput() {
        trace.add(mainTrace);
        trace.add(loopTrace);
        stdout.add(mainStdout);
        stdout.add(loopStdout);
    }

    ThreadedOutput mainTrace(String lines) {
        mainTrace.addAll(lines(lines));
        return this;
    }

    ThreadedOutput mainStdout(String print) {
        mainStdout.add(print);
        return this;
    }

    /** A command packet sent by the main thread through the router. */
    ThreadedOutput command(int cmdType, int cmd, int ctrlId, int status) {
        mainTrace(Texts.commandTrace(cmdType, cmd, ctrlId, true));
        mainStdout(Texts.summaryBefore(cmdType, cmd));
        return mainStdout(Texts.summaryAfter(cmdType, cmd, status));
    }

    ThreadedOutput exit(int firstStatus) {
        mainStdout(BridgeTexts.EXIT_BEFORE);
        return mainStdout(Texts.exitAfter(firstStatus));
    }

    /** quorvaneExit called on the callback loop's thread, from inside pluginCallback. */
    ThreadedOutput loopExit(int firstStatus) {
        loopStdout.add(BridgeTexts.EXIT_BEFORE);
        loopStdout.add(Texts.exitAfter(firstStatus));
        return this;
    }

    ThreadedOutput loopTrace(String lines) {
        loopTrace.addAll(lines(lines));
        return this;
    }

    ThreadedOutput loopStdout(String print) {
        loopStdout.add(print);
        return this;
    }

    /** The dump of an event reported on the loop's own thread. */
    ThreadedOutput loopDump(byte[] record) {
        loopStdout.addAll(EventRecords.dumpPrints(record));
        return this;
    }

    /** The stream line: its text and its line end are two writes. */
    ThreadedOutput loopStreamLine(String line) {
        loopStdout.add(line.substring(0, line.length() - 1));
        loopStdout.add("\n");
        return this;
    }

    /** One event handled by AENHandler on a library thread of its own. */
    ThreadedOutput event(byte[] record) {
        trace.add(List.of(BridgeTexts.AEN_RECEIVED, BridgeTexts.AEN_RETURNED));
        stdout.add(EventRecords.dumpPrints(record));
        return this;
    }

    /** One event that quorvaneExit released undelivered, on a library thread of its own. */
    ThreadedOutput eventReleasedAtExit(byte[] record) {
        trace.add(List.of(BridgeTexts.AEN_RECEIVED, BridgeTexts.AEN_RELEASED_AT_EXIT, BridgeTexts.AEN_RETURNED));
        stdout.add(EventRecords.dumpPrints(record));
        return this;
    }

    /** The same for a record whose dump prints are given (argument types other than 0). */
    ThreadedOutput event(List<String> dumpPrints) {
        trace.add(List.of(BridgeTexts.AEN_RECEIVED, BridgeTexts.AEN_RETURNED));
        stdout.add(dumpPrints);
        return this;
    }

    void assertMatches(ChildResult run) {
        Interleaving.assertMerge("trace file", trace, run.trace(), run);
        Interleaving.assertMerge("standard output", stdout, run.stdout(), run);
    }

    private static List<String> lines(String text) {
        return Arrays.stream(text.split("(?<=\n)")).filter(line -> !line.isEmpty()).toList();
    }
}
