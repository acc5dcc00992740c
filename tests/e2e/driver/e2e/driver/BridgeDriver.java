package e2e.driver;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.HexFormat;

import plugins.QuorvaneIRPlugin;
import plugins.QuorvanePlugin;

/**
 * Child-JVM driver: runs the bridge calls named by its arguments, in order, and
 * writes one result line per step into the file named by -De2e.results.
 *
 * Standard output belongs to the bridge alone (the tests compare it byte for
 * byte), so the driver never writes there.
 *
 * Steps: class=plain|ir, init, exit, version, cmd=HEX, cmdnull, park.
 */
public final class BridgeDriver {
    private static final HexFormat HEX = HexFormat.of();

    private final Path results;
    private final QuorvanePlugin plain = new QuorvanePlugin();
    private final QuorvaneIRPlugin ir = new QuorvaneIRPlugin();
    private boolean useIr;

    private BridgeDriver(Path results) {
        this.results = results;
    }

    public static void main(String[] args) throws IOException {
        BridgeDriver driver = new BridgeDriver(Path.of(System.getProperty("e2e.results")));
        for (String step : args) {
            driver.report(driver.run(step));
        }
    }

    private String run(String step) {
        try {
            return name(step) + " " + execute(step);
        } catch (Throwable t) {
            return name(step) + " threw " + t;
        }
    }

    /** The step without its argument: "cmd=0A0B" reports as "cmd". */
    private static String name(String step) {
        int equals = step.indexOf('=');
        return equals < 0 ? step : step.substring(0, equals);
    }

    private String execute(String step) throws IOException {
        if (step.startsWith("class=")) {
            useIr = step.equals("class=ir");
            return "ok";
        }
        if (step.startsWith("cmd=")) {
            byte[] packet = HEX.parseHex(step.substring(4));
            boolean result = processNativeCommand(packet);
            return result + " " + HEX.formatHex(packet);
        }
        switch (step) {
            case "init":
                return String.valueOf(useIr ? ir.quorvaneInit() : plain.quorvaneInit());
            case "exit":
                return String.valueOf(useIr ? ir.quorvaneExit() : plain.quorvaneExit());
            case "version": {
                String report = useIr ? QuorvaneIRPlugin.getVersion() : QuorvanePlugin.getVersion();
                return report == null ? "null" : HEX.formatHex(report.getBytes(StandardCharsets.UTF_8));
            }
            case "cmdnull":
                return String.valueOf(processNativeCommand(null));
            case "park":
                return park();
            default:
                throw new IllegalArgumentException("unknown step");
        }
    }

    private boolean processNativeCommand(byte[] packet) {
        return useIr ? ir.processNativeCommand(packet) : plain.processNativeCommand(packet);
    }

    /** Tells the test that everything before is done, then holds the process until stdin ends. */
    private String park() throws IOException {
        report("park reached");
        while (System.in.read() >= 0) {
            // the test closes stdin to let the driver go on
        }
        return "released";
    }

    private void report(String line) throws IOException {
        Files.writeString(results, line + "\n", StandardCharsets.UTF_8,
                StandardOpenOption.CREATE, StandardOpenOption.APPEND, StandardOpenOption.SYNC);
    }
}
