package e2e;

import java.util.List;
import java.util.Locale;

/**
 * The bridge's own texts, byte for byte, and the runs of them that one bridge
 * operation leaves in the trace file or on standard output.
 */
final class Texts {
    private Texts() {
    }

    static String format(String format, Object... values) {
        return String.format(Locale.ROOT, format, values);
    }

    // ---- loading the controller libraries (trace)

    static final String LOAD_FAILED = "Load library function returned false.\n";

    /** The loader's lines for the library files a child was given. */
    static String loaderTrace(List<Library> present) {
        boolean irFile = present.contains(Library.IR) || present.contains(Library.IR_NOENTRY);
        boolean ir2File = present.contains(Library.IR2) || present.contains(Library.IR2_NOENTRY);
        StringBuilder text = new StringBuilder("Inside the macro CTRL_IR.\n");
        if (irFile) {
            text.append("Inside dllInstance != NULL.\n");
        }
        if (ir2File) {
            text.append("Inside dllInstanceIR2 != NULL.\n");
        }
        if (present.contains(Library.IR)) {
            text.append("pfnProcessLibCommand != NULL.\n");
        }
        if (present.contains(Library.IR2)) {
            text.append("pfnProcessLibCommandIR2 != NULL.\n");
        }
        return text.toString();
    }

    // ---- initialisation (trace) and the named objects (stdout)

    static String initReturned(int generation, int status) {
        return format("Initialize library for IR%d returned: %d.\n", generation, status);
    }

    static String noControllers(int generation) {
        return format("No IR %d controllers are found in the system!\n", generation);
    }

    static final String INIT_TRUE = "QuorvaneInit returns true.\n";

    /** A successful init with the simulator's defaults: status 0 and one controller each. */
    static String defaultInitTrace(List<Library> present) {
        String text = loaderTrace(present);
        if (present.contains(Library.IR)) {
            text += initReturned(1, 0);
        }
        if (present.contains(Library.IR2)) {
            text += initReturned(2, 0);
        }
        return text + INIT_TRUE;
    }
    static final String SECOND_INSTANCE = "Some instance of quorvanejni already running...exiting\n";

    // ---- shutdown (stdout)

    static final String EXIT_BEFORE = "\nBefore calling quorvaneexit..cmd = QV_EXIT_LIB\n";

    static String exitAfter(int firstStatus) {
        return format("\nAfter calling quorvaneexit..return = %d\n", firstStatus);
    }

    static String exitLines(int firstStatus) {
        return EXIT_BEFORE + exitAfter(firstStatus);
    }

    // ---- a command packet: trace lines and stdout summaries

    static String callSent(int cmdType, int cmd) {
        return format("Call sent to quorvane cmdtype %d cmd %d!!\n", cmdType, cmd);
    }

    static String callReturned(int cmdType, int cmd) {
        return format("Call Returned from quorvane cmdtype %x cmd %x!!\n", cmdType, cmd);
    }

    /**
     * The router's lines; {@code slotLoaded} says whether the library that the
     * controller id chooses is loaded.
     */
    static String routeTrace(int ctrlId, int cmdType, int cmd, boolean slotLoaded) {
        int libType = ctrlId >>> 24;
        String text = format("Inside the RouteProcessLibCommand with controller id: %d.\n", ctrlId)
                + format("The libType obtained is %d.\n", libType);
        if (libType == 2 && slotLoaded) {
            text += "Inside the case ctrlIdPtr == ir2_libType.\n"
                    + format("The command type is %d:\n", cmdType)
                    + format("The command is %d:\n", cmd);
        }
        return text;
    }

    static String commandTrace(int cmdType, int cmd, int ctrlId, boolean slotLoaded) {
        return callSent(cmdType, cmd) + routeTrace(ctrlId, cmdType, cmd, slotLoaded)
                + callReturned(cmdType, cmd);
    }

    static String summaryBefore(int cmdType, int cmd) {
        return format("\nBefore calling ProcessLibCommand..cmd = %d\ncmdType = %d\n", cmd, cmdType);
    }

    static String summaryAfter(int cmdType, int cmd, int status) {
        return format("\nAfter calling ProcessLibCommand..cmd = %d\ncmdType = %d\nreturn value = %d\n",
                cmd, cmdType, status);
    }

    static String summaries(int cmdType, int cmd, int status) {
        return summaryBefore(cmdType, cmd) + summaryAfter(cmdType, cmd, status);
    }

    // ---- the callback loop and the hand-over (trace)

    static final String AEN_RECEIVED = "new AEN received!!\n";
    static final String AEN_RETURNED = "AEN function returned!!\n";
    static final String LOOP_NO_OBJECTS = "startCallbackThread returned at once: no synchronisation objects "
            + "(quorvaneInit has not run, or they were closed).\n";
    static final String LOOP_ALREADY_RUNNING = "startCallbackThread returned at once: another callback loop is running.\n";
    static final String LOOP_AFTER_STOP = "startCallbackThread returned at once: stopCallbackThread was called before it.\n";
    static final String AEN_RELEASED_AT_EXIT =
            "AEN not delivered: quorvaneExit released it, no callback loop could take it.\n";
    static final String AEN_NULL_RECORD = "AEN not delivered: the library passed a null record.\n";
    static final String AEN_REENTRANT =
            "AEN not delivered: reported on the callback loop's own thread, which cannot wait for itself.\n";

    // ---- version report

    static final String VERSION_FAILED = "Get version call failed.\n";
}
