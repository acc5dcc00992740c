package plugins.packet;

import java.nio.charset.StandardCharsets;

/**
 * The commands with cmdType 0 that every controller library answers, built as packets
 * that Java can send through processNativeCommand to one library (chosen by the
 * controller id's top byte): initialisation, version and exit.
 */
public final class LibraryCommands {
    /** cmdType of these commands. Value: {@value}. */
    public static final int CMD_TYPE = Contract.QV_BRIDGE_CMD_TYPE;
    /** cmd of the initialisation command. Value: {@value}. */
    public static final int INIT = Contract.QV_INIT_LIB;
    /** cmd of the version command. Value: {@value}. */
    public static final int VERSION = Contract.QV_GET_VERSION;
    /** cmd of the exit command. Value: {@value}. */
    public static final int EXIT = Contract.QV_EXIT_LIB;
    /** Data length of the initialisation command. Value: {@value}. */
    public static final int INIT_DATA_LENGTH = Contract.QV_INIT_DATA_SIZE;
    /** Data length of the version command. Value: {@value}. */
    public static final int VERSION_DATA_LENGTH = Contract.QV_VERSION_DATA_SIZE;

    private LibraryCommands() {
    }

    /**
     * Initialisation: 68 zero bytes; the reply's u16 at data offset 0 counts the controllers.
     *
     * @param ctrlId a controller id of the library to ask
     * @return the command
     */
    public static CommandPacket init(int ctrlId) {
        return CommandPacket.create(CMD_TYPE, INIT, ctrlId, INIT_DATA_LENGTH);
    }

    /**
     * @param reply an initialisation command after the call
     * @return the controller count of the reply
     */
    public static int controllerCount(CommandPacket reply) {
        return reply.dataU16(Contract.QV_INIT_CONTROLLER_COUNT);
    }

    /**
     * Version: 12 zero bytes; the reply holds a 4-byte text at 0 and an 8-byte text at 4.
     *
     * @param ctrlId a controller id of the library to ask
     * @return the command
     */
    public static CommandPacket version(int ctrlId) {
        return CommandPacket.create(CMD_TYPE, VERSION, ctrlId, VERSION_DATA_LENGTH);
    }

    /**
     * The version of a version reply as the bridge's report writes it: the 8-byte text,
     * a dot, the 4-byte text, each taken up to its first NUL and never past its field.
     *
     * @param reply a version command after the call
     * @return the version text
     */
    public static String versionText(CommandPacket reply) {
        return fieldText(reply.dataBytes(Contract.QV_VERSION_TEXT8, Contract.QV_VERSION_TEXT8_SIZE)) + "."
                + fieldText(reply.dataBytes(Contract.QV_VERSION_TEXT4, Contract.QV_VERSION_TEXT4_SIZE));
    }

    /**
     * Exit: no data.
     *
     * @param ctrlId a controller id of the library to exit
     * @return the command
     */
    public static CommandPacket exit(int ctrlId) {
        return CommandPacket.create(CMD_TYPE, EXIT, ctrlId, 0);
    }

    private static String fieldText(byte[] field) {
        int end = 0;
        while (end < field.length && field[end] != 0) {
            end++;
        }
        return new String(field, 0, end, StandardCharsets.ISO_8859_1);
    }
}
