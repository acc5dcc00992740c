package plugins.aen;

import static org.junit.jupiter.api.Assertions.assertEquals;

import e2e.BridgeTexts;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/**
 * EventNames against the native dump: every class byte and every locale with one bit
 * set, with all bits and with none or several, named alike on both sides, undefined
 * values included. (Argument type names: EventArgumentsDumpTest.)
 */
class EventNamesTest {
    @TempDir
    Path scratch;

    @Test
    void localesAndClassesAreNamedAsTheDumpNamesThem() throws Exception {
        List<Integer> locales = new ArrayList<>(List.of(0, 3, 0xFFFE, 0xFFFF));
        for (int bit = 0; bit < 16; bit++) {
            locales.add(1 << bit);
        }
        List<byte[]> records = new ArrayList<>();
        for (int locale : locales) {
            records.add(new AenRecordBuilder().locale(locale).build());
        }
        for (int eventClass = -128; eventClass <= 127; eventClass++) {
            records.add(new AenRecordBuilder().eventClass(eventClass).build());
        }
        List<String> dumps = Aendump.dumps(scratch, records);

        for (int i = 0; i < locales.size(); i++) {
            assertEquals(Aendump.after(dumps.get(i), BridgeTexts.DUMP_LOCALE), EventNames.locale(locales.get(i)),
                    "locale " + locales.get(i));
        }
        for (int eventClass = -128; eventClass <= 127; eventClass++) {
            String dump = dumps.get(locales.size() + eventClass + 128);
            assertEquals(Aendump.after(dump, BridgeTexts.DUMP_CLASS), EventNames.eventClass(eventClass),
                    "class " + eventClass);
        }
    }
}
