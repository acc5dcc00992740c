package plugins.aen;

import static org.junit.jupiter.api.Assertions.assertEquals;

import e2e.BridgeTexts;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/** The native dump (aendump, named by the system property qv.aendump) of records, one text per record. */
final class Aendump {
    private static final String CLOSING_LINE = BridgeTexts.DUMP_END;

    private Aendump() {
    }

    /** Runs aendump once over the records and splits its output at each dump's closing line. */
    static List<String> dumps(Path scratch, List<byte[]> records) throws IOException, InterruptedException {
        Path input = scratch.resolve("records.bin");
        Path output = scratch.resolve("dump.txt");
        byte[] all = new byte[records.size() * AenRecord.LENGTH];
        for (int i = 0; i < records.size(); i++) {
            System.arraycopy(records.get(i), 0, all, i * AenRecord.LENGTH, AenRecord.LENGTH);
        }
        Files.write(input, all);
        Process process = new ProcessBuilder(path(), input.toString())
                .redirectOutput(output.toFile())
                .redirectError(ProcessBuilder.Redirect.INHERIT)
                .start();
        if (!process.waitFor(60, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            throw new AssertionError("aendump did not end within 60 s");
        }
        assertEquals(0, process.exitValue(), "aendump's exit status");
        String text = new String(Files.readAllBytes(output), StandardCharsets.ISO_8859_1);
        List<String> dumps = new ArrayList<>();
        int start = 0;
        for (int end = text.indexOf(CLOSING_LINE); end >= 0; end = text.indexOf(CLOSING_LINE, start)) {
            dumps.add(text.substring(start, end));
            start = end + CLOSING_LINE.length();
        }
        assertEquals(text.length(), start, "nothing after the last dump");
        assertEquals(records.size(), dumps.size(), "one dump per record");
        return dumps;
    }

    /** The text after label (a print of the dump) on the line that starts with it. */
    static String after(String dump, String label) {
        for (String line : dump.split("\n", -1)) {
            if (line.startsWith(label)) {
                return line.substring(label.length());
            }
        }
        throw new AssertionError("no line starting \"" + label + "\" in\n" + dump);
    }

    private static String path() {
        String path = System.getProperty("qv.aendump");
        if (path == null) {
            throw new IllegalStateException("system property qv.aendump is not set");
        }
        return path;
    }
}
