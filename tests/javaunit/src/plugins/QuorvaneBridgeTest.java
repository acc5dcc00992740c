package plugins;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Collections;
import java.util.Properties;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The loader's word on the JVM's data model, from sun.arch.data.model or, without it, from os.arch. */
class QuorvaneBridgeTest {

    @ParameterizedTest(name = "model {0}, arch {1}")
    @CsvSource(delimiter = '|', nullValues = "null", value = {
        "32 | x86 | 32-bit (sun.arch.data.model=32), as the bridge needs",
        "null | x86 | 32-bit (os.arch=x86; sun.arch.data.model is not set), as the bridge needs",
        "null | i686 | 32-bit (os.arch=i686; sun.arch.data.model is not set), as the bridge needs",
        "null | amd64 | 64-bit (os.arch=amd64; sun.arch.data.model is not set): the bridge needs a 32-bit JVM",
        "null | null | data model unknown (os.arch=null; sun.arch.data.model is not set): the bridge needs a 32-bit JVM",
        "null | vax | data model unknown (os.arch=vax; sun.arch.data.model is not set): the bridge needs a 32-bit JVM",
    })
    void dataModelFallsBackOnTheArchitecture(String model, String arch, String expected) {
        Properties system = new Properties();
        if (model != null) {
            system.setProperty("sun.arch.data.model", model);
        }
        if (arch != null) {
            system.setProperty("os.arch", arch);
        }
        String message = QuorvaneBridge.explain(Collections.emptyList(), system);
        assertTrue(message.contains("\nJVM: " + expected + "; Java "), message);
    }
}
