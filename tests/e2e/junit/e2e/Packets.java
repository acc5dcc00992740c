package e2e;

import java.util.HexFormat;

/** Command packets as the Java application builds them, and little-endian access to them. */
final class Packets {
    static final int STATUS = 0;
    static final int CMD_TYPE = 4;
    static final int CMD = 5;
    static final int CTRL_ID = 8;
    static final int CMD_PARAM = 20;
    static final int DATA_SIZE = 32;
    static final int P_DATA = 36;
    static final int SPARE = 40;
    static final int DATA = 44;
    /** Block offset of the command block inside the packet. */
    static final int BLOCK = 4;
    static final int REGISTRATION_CALLBACK = 196;

    private static final HexFormat HEX = HexFormat.of();

    private Packets() {
    }

    /**
     * A packet whose every byte outside the fields set here carries a
     * recognisable pattern, so that any write the bridge should not make shows.
     * Status and pData hold junk that the bridge must overwrite.
     */
    static byte[] packet(int length, int cmdType, int cmd, int ctrlId, int dataSize) {
        byte[] packet = new byte[length];
        for (int i = 0; i < length; i++) {
            packet[i] = (byte) (0x30 + i % 200);
        }
        putU32(packet, STATUS, 0x5A5A5A5A);
        packet[CMD_TYPE] = (byte) cmdType;
        packet[CMD] = (byte) cmd;
        putU32(packet, CTRL_ID, ctrlId);
        putU32(packet, DATA_SIZE, dataSize);
        putU32(packet, P_DATA, 0xDEADBEEF);
        return packet;
    }

    static int u32(byte[] packet, int offset) {
        return (packet[offset] & 0xFF) | (packet[offset + 1] & 0xFF) << 8
                | (packet[offset + 2] & 0xFF) << 16 | (packet[offset + 3] & 0xFF) << 24;
    }

    static void putU32(byte[] packet, int offset, int value) {
        for (int i = 0; i < 4; i++) {
            packet[offset + i] = (byte) (value >>> (8 * i));
        }
    }

    static String hex(byte[] bytes) {
        return HEX.formatHex(bytes);
    }

    static byte[] fromHex(String text) {
        return HEX.parseHex(text);
    }

    /** The driver's "cmd" outcome: the method's result, then the array after the call. */
    static boolean resultOf(String outcome) {
        return Boolean.parseBoolean(outcome.substring(0, outcome.indexOf(' ')));
    }

    static byte[] arrayOf(String outcome) {
        return fromHex(outcome.substring(outcome.indexOf(' ') + 1));
    }
}
