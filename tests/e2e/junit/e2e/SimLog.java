package e2e;

import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** What the simulated libraries observed, read from their shared observation log. */
final class SimLog {
    private static final Pattern COMMAND = Pattern.compile(
            "ir([12]) cmd cmdType=(\\d+) cmd=(\\d+) ctrlId=0x(\\p{XDigit}{8}) dataSize=(\\d+)"
                    + " pData=(\\S+) cmdParam=0x(\\p{XDigit}{8})");
    private static final Pattern REGISTERED = Pattern.compile("ir([12]) registered callback=0x(\\p{XDigit}{8}) .*");

    /**
     * One command as a library received it; pData is relative to the
     * command block ("+40" is a packet's data area) or "null".
     */
    record Command(int generation, int cmdType, int cmd, int ctrlId, long dataSize, String pData, int cmdParam) {
        boolean isInit() {
            return cmdType == 0 && cmd == 0;
        }
    }

    private SimLog() {
    }

    static List<Command> commands(ChildResult run) {
        List<Command> found = new ArrayList<>();
        for (String line : run.simLog().split("\n")) {
            Matcher m = COMMAND.matcher(line);
            if (m.matches()) {
                found.add(new Command(Integer.parseInt(m.group(1)), Integer.parseInt(m.group(2)),
                        Integer.parseInt(m.group(3)), Integer.parseUnsignedInt(m.group(4), 16),
                        Long.parseLong(m.group(5)), m.group(6), Integer.parseUnsignedInt(m.group(7), 16)));
            }
        }
        return found;
    }

    /** Every command but the bridge's initialisation commands. */
    static List<Command> commandsAfterInit(ChildResult run) {
        return commands(run).stream().filter(c -> !c.isInit()).toList();
    }

    /** Callback addresses that registration commands planted, as the libraries read them. */
    static List<Integer> registeredCallbacks(ChildResult run) {
        List<Integer> found = new ArrayList<>();
        for (String line : run.simLog().split("\n")) {
            Matcher m = REGISTERED.matcher(line);
            if (m.matches()) {
                found.add(Integer.parseUnsignedInt(m.group(2), 16));
            }
        }
        return found;
    }
}
