package plugins.demo;

import static plugins.demo.DemoLog.say;

import plugins.packet.CommandPacket;
import plugins.packet.LibraryCommands;
import plugins.packet.LinkedBufferCommand;
import plugins.session.QuorvaneSession;

/** A few commands to controllers of both generations. */
final class DemoCommands {
    private DemoCommands() {
    }

    /** Sends the commands and prints each status and reply; false when the bridge refused one. */
    static boolean run(QuorvaneSession session) {
        boolean accepted = true;

        for (int ctrlId : Generations.CONTROLLERS) {
            CommandPacket version = LibraryCommands.version(ctrlId);
            accepted &= send(session, version);
            say("  version of controller 0x%08X: status %d, reply \"%s\"",
                    ctrlId, version.status(), LibraryCommands.versionText(version));
        }

        // The record's pointer word must come back pointing 32 bytes into the data area.
        CommandPacket linked = LinkedBufferCommand.create(Generations.FIRST, new byte[28], 32);
        accepted &= send(session, linked);
        int pointer = LinkedBufferCommand.pointerWord(linked);
        say("  cmdType 6 cmd 3 to 0x%08X: status %d, dataSize %d, data area at 0x%08X, pointer word 0x%08X (%s)",
                linked.ctrlId(), linked.status(), linked.dataSize(), linked.pData(), pointer,
                pointer - linked.pData() == LinkedBufferCommand.BUFFER_DATA_OFFSET
                        ? "data area + 32, as it should" : "NOT data area + 32");

        // A command the bridge does not know passes unchanged; the scenario decides the answer.
        CommandPacket other = CommandPacket.create(3, 7, Generations.SECOND, 16);
        accepted &= send(session, other);
        say("  cmdType 3 cmd 7 to 0x%08X: status %d, reply %s",
                other.ctrlId(), other.status(), hex(other.dataBytes(0, other.dataLength())));
        return accepted;
    }

    /** Sends one packet; says so when the bridge refused it. */
    static boolean send(QuorvaneSession session, CommandPacket packet) {
        boolean accepted = session.send(packet);
        if (!accepted) {
            say("  processNativeCommand refused %s", packet);
        }
        return accepted;
    }

    static String hex(byte[] bytes) {
        StringBuilder out = new StringBuilder();
        for (byte b : bytes) {
            out.append(out.length() == 0 ? "" : " ").append(String.format("%02X", b & 0xFF));
        }
        return out.toString();
    }
}
