package plugins;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Collections;
import java.util.Properties;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The loader's word on the JVM's data model, from sun.arch.data.model or, without it, from os.arch, and on
 * the bridge that each data model loads.
 */
class QuorvaneBridgeTest {

    @ParameterizedTest(name = "model {0}, arch {1}")
    @CsvSource(delimiter = '|', nullValues = "null", value = {
        "32 | x86 | 32-bit (sun.arch.data.model=32): it loads 32",
        "64 | amd64 | 64-bit (sun.arch.data.model=64): it loads 64",
        "null | x86 | 32-bit (os.arch=x86; sun.arch.data.model is not set): it loads 32",
        "null | i686 | 32-bit (os.arch=i686; sun.arch.data.model is not set): it loads 32",
        "null | amd64 | 64-bit (os.arch=amd64; sun.arch.data.model is not set): it loads 64",
        "null | null | data model unknown (os.arch=null; sun.arch.data.model is not set): a 32-bit JVM loads 32, a 64-bit one 64",
        "null | vax | data model unknown (os.arch=vax; sun.arch.data.model is not set): a 32-bit JVM loads 32, a 64-bit one 64",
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
        String bridges = expected.replace("loads 32", "loads " + QuorvaneBridge.BRIDGE_32)
                .replace("loads 64", "loads " + QuorvaneBridge.BRIDGE_64).replace("one 64", "one " + QuorvaneBridge.BRIDGE_64);
        assertTrue(message.contains("\nJVM: " + bridges + "; Java "), message);
    }
}
