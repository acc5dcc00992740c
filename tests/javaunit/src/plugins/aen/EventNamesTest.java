package plugins.aen;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class EventNamesTest {

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "1      | LD event", "128 | Cluster event", "65535 | All",
        "3      | Undefined : 3", "0 | Undefined : 0", "65534 | Undefined : FFFE",
    })
    void localeIsComparedWhole(int locale, String name) {
        assertEquals(name, EventNames.locale(locale));
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "-1 | Rebuild/BGI/CC/FGI/Reconstruct progress posting", "-2 | Debug information",
        "4  | Dead (visible after next controller boot)", "5 | Undefined : 5", "-3 | Undefined : FFFFFFFD",
    })
    void classIsNamedWithItsSign(int eventClass, String name) {
        assertEquals(name, EventNames.eventClass(eventClass));
    }

    @Test
    void argumentTypesOneToNineteenHaveNames() {
        assertEquals("DQ_EVT_ARGS_CDB_SENSE", EventNames.argumentType(1));
        assertEquals("DQ_EVT_ARGS_STRIP", EventNames.argumentType(9));
        assertEquals("DQ_EVT_ARGS_TIME", EventNames.argumentType(19));
        assertNull(EventNames.argumentType(0));
        assertNull(EventNames.argumentType(20));
    }
}
