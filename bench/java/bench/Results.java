package bench;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;

/**
 * Named results of one suite, written as "key TAB value" lines. Keys are dotted
 * paths such as commands.disk.t4.bridge.median_ns; the report reads them back.
 */
final class Results {
    private final Map<String, String> values = new LinkedHashMap<>();

    void put(String key, double value) {
        values.put(key, String.format(Locale.ROOT, "%.6g", value));
    }

    void put(String key, String value) {
        values.put(key, value);
    }

    /** Median, minimum and maximum of a set of trials under one key prefix. */
    void putTrials(String prefix, double[] trials) {
        put(prefix + ".median", Stats.median(trials));
        put(prefix + ".min", Stats.min(trials));
        put(prefix + ".max", Stats.max(trials));
        put(prefix + ".trials", trials.length);
    }

    void writeTo(Path file) {
        StringBuilder text = new StringBuilder();
        values.forEach((key, value) -> text.append(key).append('\t').append(value).append('\n'));
        try {
            Files.writeString(file, text, StandardCharsets.UTF_8);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static Map<String, String> readFrom(Path file) {
        Map<String, String> values = new LinkedHashMap<>();
        try {
            for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
                int tab = line.indexOf('\t');
                if (tab > 0) {
                    values.put(line.substring(0, tab), line.substring(tab + 1));
                }
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return values;
    }
}
