package e2e;

import static e2e.BridgeTexts.CALL_RETURNED_FORMAT;
import static e2e.BridgeTexts.CALL_SENT_FORMAT;
import static e2e.BridgeTexts.EXIT_AFTER_FORMAT;
import static e2e.BridgeTexts.INIT_RETURNED_FORMAT;
import static e2e.BridgeTexts.NO_CONTROLLERS_FORMAT;
import static e2e.BridgeTexts.ROUTE_COMMAND_FORMAT;
import static e2e.BridgeTexts.ROUTE_COMMAND_TYPE_FORMAT;
import static e2e.BridgeTexts.ROUTE_CONTROLLER_FORMAT;
import static e2e.BridgeTexts.ROUTE_IR2;
import static e2e.BridgeTexts.ROUTE_LIBTYPE_FORMAT;
import static e2e.BridgeTexts.SUMMARY_AFTER_FORMAT;
import static e2e.BridgeTexts.SUMMARY_BEFORE_FORMAT;

import java.util.List;
import java.util.Locale;

/**
 * The bridge's own texts, byte for byte (from tests/texts/bridge_texts.txt, which
 * the Windows host tests share), and the runs of them that one bridge operation
 * leaves in the trace file or on standard output.
 */
final class Texts {
    private Texts() {
    }

    static String format(String format, Object... values) {
        return String.format(Locale.ROOT, format, values);
    }

    // ---- loading and initialisation (trace)

    /** The loader's lines for the library files a child was given. */
    static String loaderTrace(List<Library> present) {
        StringBuilder text = new StringBuilder(BridgeTexts.LOADER_START);
        if (present.contains(Library.IR) || present.contains(Library.IR_NOENTRY)) {
            text.append(BridgeTexts.IR_MODULE_LOADED);
        }
        if (present.contains(Library.IR2) || present.contains(Library.IR2_NOENTRY)) {
            text.append(BridgeTexts.IR2_MODULE_LOADED);
        }
        if (present.contains(Library.IR)) {
            text.append(BridgeTexts.IR_ENTRY_FOUND);
        }
        if (present.contains(Library.IR2)) {
            text.append(BridgeTexts.IR2_ENTRY_FOUND);
        }
        return text.toString();
    }

    static String initReturned(int generation, int status) {
        return format(INIT_RETURNED_FORMAT, generation, status);
    }

    static String noControllers(int generation) {
        return format(NO_CONTROLLERS_FORMAT, generation);
    }

    /** A successful init with the simulator's defaults: status 0 and one controller each. */
    static String defaultInitTrace(List<Library> present) {
        String text = loaderTrace(present);
        if (present.contains(Library.IR)) {
            text += initReturned(1, 0);
        }
        if (present.contains(Library.IR2)) {
            text += initReturned(2, 0);
        }
        return text + BridgeTexts.INIT_TRUE;
    }

    // ---- shutdown (stdout)

    static String exitAfter(int firstStatus) {
        return format(EXIT_AFTER_FORMAT, firstStatus);
    }

    static String exitLines(int firstStatus) {
        return BridgeTexts.EXIT_BEFORE + exitAfter(firstStatus);
    }

    // ---- a command packet: trace lines and stdout summaries

    static String callSent(int cmdType, int cmd) {
        return format(CALL_SENT_FORMAT, cmdType, cmd);
    }

    static String callReturned(int cmdType, int cmd) {
        return format(CALL_RETURNED_FORMAT, cmdType, cmd);
    }

    /**
     * The router's lines; {@code slotLoaded} says whether the library that the
     * controller id chooses is loaded.
     */
    static String routeTrace(int ctrlId, int cmdType, int cmd, boolean slotLoaded) {
        int libType = ctrlId >>> 24;
        String text = format(ROUTE_CONTROLLER_FORMAT, ctrlId) + format(ROUTE_LIBTYPE_FORMAT, libType);
        if (libType == 2 && slotLoaded) {
            text += ROUTE_IR2 + format(ROUTE_COMMAND_TYPE_FORMAT, cmdType) + format(ROUTE_COMMAND_FORMAT, cmd);
        }
        return text;
    }

    static String commandTrace(int cmdType, int cmd, int ctrlId, boolean slotLoaded) {
        return callSent(cmdType, cmd) + routeTrace(ctrlId, cmdType, cmd, slotLoaded) + callReturned(cmdType, cmd);
    }

    static String summaryBefore(int cmdType, int cmd) {
        return format(SUMMARY_BEFORE_FORMAT, cmd, cmdType);
    }

    static String summaryAfter(int cmdType, int cmd, int status) {
        return format(SUMMARY_AFTER_FORMAT, cmd, cmdType, status);
    }

    static String summaries(int cmdType, int cmd, int status) {
        return summaryBefore(cmdType, cmd) + summaryAfter(cmdType, cmd, status);
    }

    // ---- the version report

    /** The report getVersion returns: the bridge's version, a blank, the parts. */
    static String versionReport(String... parts) {
        return BridgeTexts.BRIDGE_VERSION + " " + String.join("", parts);
    }

    /** The first generation's part, version as "4.10.0021". */
    static String irVersion(String version) {
        return format(BridgeTexts.IR_VERSION_FORMAT, version);
    }

    static String ir2Version(String version) {
        return format(BridgeTexts.IR2_VERSION_FORMAT, version);
    }

    // ---- the named objects

    /** Why an object held by another instance was not created. */
    static String heldByAnother(String objectName) {
        return format(BridgeTexts.HELD_BY_ANOTHER_FORMAT, objectName);
    }
}
