package e2e;

/** Builds the text of a simulator scenario file; generation 1 is [ir], 2 is [ir2]. */
final class SimScenario {
    private final StringBuilder[] generations = {new StringBuilder(), new StringBuilder()};
    private final StringBuilder sections = new StringBuilder();

    static SimScenario create() {
        return new SimScenario();
    }

    /** A plain key of the generation's section: init.status, init.controllers, exit.status, ... */
    SimScenario set(int generation, String key, long value) {
        generations[generation - 1].append(key).append(" = ").append(value).append('\n');
        return this;
    }

    SimScenario setHex(int generation, String key, String hexBytes) {
        generations[generation - 1].append(key).append(" = ").append(hexBytes).append('\n');
        return this;
    }

    /** A text key (version.text8, version.text4); every byte is written as an escape. */
    SimScenario setText(int generation, String key, byte[] text) {
        generations[generation - 1].append(key).append(" = ").append(quoted(text)).append('\n');
        return this;
    }

    SimScenario version(int generation, int status, String text8, String text4) {
        set(generation, "version.status", status);
        setText(generation, "version.text8", text8.getBytes(java.nio.charset.StandardCharsets.ISO_8859_1));
        return setText(generation, "version.text4", text4.getBytes(java.nio.charset.StandardCharsets.ISO_8859_1));
    }

    /** The answer of one generation to every command with this cmdType and cmd. */
    SimScenario reply(int generation, int cmdType, int cmd, int status, String dataHex) {
        sections.append(generation == 1 ? "[ir.reply]\n" : "[ir2.reply]\n")
                .append("cmdType = ").append(cmdType).append('\n')
                .append("cmd = ").append(cmd).append('\n')
                .append("status = ").append(status).append('\n');
        if (!dataHex.isEmpty()) {
            sections.append("data = ").append(dataHex).append('\n');
        }
        return this;
    }

    String text() {
        return "[ir]\n" + generations[0] + "[ir2]\n" + generations[1] + sections;
    }

    private static String quoted(byte[] text) {
        StringBuilder out = new StringBuilder("\"");
        for (byte b : text) {
            out.append(String.format("\\x%02x", b & 0xFF));
        }
        return out.append('"').toString();
    }
}
