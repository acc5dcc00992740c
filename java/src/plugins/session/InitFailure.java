package plugins.session;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Why quorvaneInit returned false, read from the lines it appended to the trace file.
 * The bridge writes that file in the process's current folder and never truncates it.
 */
final class InitFailure {
    static final String TRACE_FILE_NAME = "quorvanejnidebug.txt";
    /** More than quorvaneInit ever writes, so a busy trace cannot make the message huge. */
    private static final int MAX_READ = 4096;

    static final String NO_LIBRARY = "Load library function returned false.";
    static final String NO_IR1_CONTROLLER = "No IR 1 controllers are found in the system!";
    static final String NO_IR2_CONTROLLER = "No IR 2 controllers are found in the system!";
    static final String SECOND_INSTANCE = "Some instance of quorvanejni already running...exiting";
    static final String CREATE_FAILED = "Failed to Create Semaphore error: ";

    private InitFailure() {
    }

    static Path traceFile() {
        return Paths.get(TRACE_FILE_NAME).toAbsolutePath();
    }

    /** The trace file's length now; 0 when it does not exist or cannot be read. */
    static long traceLength() {
        return traceFile().toFile().length();
    }

    /** The message for a false quorvaneInit whose trace lines start at offset from. */
    static String explain(long from) {
        String appended = readFrom(from);
        return "quorvaneInit returned false: " + cause(appended) + "\nTrace file: " + traceFile()
                + (appended.isEmpty() ? " (no lines from this quorvaneInit)"
                        : "\nIts lines from this quorvaneInit:\n" + appended.trim());
    }

    static String cause(String traceLines) {
        if (traceLines.contains(NO_LIBRARY)) {
            return "neither controller library could be loaded (" + System.mapLibraryName("quorvaneir") + ", "
                    + System.mapLibraryName("quorvaneir-2") + ": not found by the library search order,"
                    + " or without their entry points)";
        }
        if (traceLines.contains(NO_IR1_CONTROLLER) && traceLines.contains(NO_IR2_CONTROLLER)) {
            return "both controller libraries were loaded and neither found a controller";
        }
        // The named objects are claimed before any library is loaded: a call
        // that stopped there traced none of the loader's lines.
        if (!traceLines.contains("Inside the macro CTRL_IR.")) {
            return "the named objects of event delivery could not be created: another instance holds them"
                    + " (standard output: \"" + SECOND_INSTANCE + "\") or the system refused one"
                    + " (standard output: \"" + CREATE_FAILED + "N\")";
        }
        return "the trace file does not say why; the reasons are: no controller library could be loaded,"
                + " both loaded and neither found a controller, or another instance holds the named objects";
    }

    private static String readFrom(long from) {
        try (RandomAccessFile trace = new RandomAccessFile(traceFile().toFile(), "r")) {
            long length = trace.length();
            if (from < 0 || from >= length) {
                return "";
            }
            byte[] bytes = new byte[(int) Math.min(MAX_READ, length - from)];
            trace.seek(from);
            trace.readFully(bytes);
            return new String(bytes, StandardCharsets.ISO_8859_1);
        } catch (IOException | SecurityException e) {
            return "";
        }
    }
}
