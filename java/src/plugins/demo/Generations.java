package plugins.demo;

import java.util.List;
import plugins.packet.CommandPacket;

/** The controllers the demo talks to: one of each generation. */
final class Generations {
    /** libType 0: the first-generation library. */
    static final int FIRST = CommandPacket.controllerId(0, 1);
    /** libType 2: the second-generation library. */
    static final int SECOND = CommandPacket.controllerId(CommandPacket.LIB_TYPE_IR2, 1);
    static final List<Integer> CONTROLLERS = List.of(FIRST, SECOND);

    private Generations() {
    }

    static String name(int ctrlId) {
        return CommandPacket.libType(ctrlId) == CommandPacket.LIB_TYPE_IR2 ? "second generation" : "first generation";
    }
}
