package plugins.demo;

/**
 * The demo's own lines. They go to standard error with a prefix, so they stay apart
 * from the bridge's console lines, which the bridge prints on standard output.
 */
final class DemoLog {
    static final String PREFIX = "[demo] ";

    private DemoLog() {
    }

    static void say(String format, Object... values) {
        System.err.println(PREFIX + String.format(format, values));
    }
}
