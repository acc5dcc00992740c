package plugins.demo;

import plugins.sim.SimControl;

/**
 * Command line of the demo.
 *
 * @param scenario            the scenario file named on the command line, or null
 * @param seconds             how long to receive events
 * @param eventsPerGeneration events to ask each simulated library for
 */
record DemoOptions(String scenario, int seconds, int eventsPerGeneration) {
    static final int DEFAULT_SECONDS = 3;
    static final int DEFAULT_EVENTS = 2;

    static final String USAGE = String.join("\n",
            "usage: QuorvaneDemo [--scenario FILE] [--seconds N] [--events N]",
            "  --scenario FILE  the simulator scenario in use; the simulator reads it from",
            "                   QUORVANE_SIM_SCENARIO, which scripts/demo.sh sets from this option",
            "  --seconds N      receive events for N seconds (1 to 3600, default " + DEFAULT_SECONDS + ")",
            "  --events N       events to ask each simulated library for (0 to 64, default "
                    + DEFAULT_EVENTS + ")");

    /** Thrown for a command line the demo cannot run with; the message says why. */
    static final class UsageException extends Exception {
        private static final long serialVersionUID = 1L;

        UsageException(String message) {
            super(message);
        }
    }

    /** Null when help was asked for. */
    static DemoOptions parse(String[] args) throws UsageException {
        String scenario = null;
        int seconds = DEFAULT_SECONDS;
        int events = DEFAULT_EVENTS;
        for (int i = 0; i < args.length; i++) {
            switch (args[i]) {
                case "--help", "-h" -> {
                    return null;
                }
                case "--scenario" -> scenario = value(args, ++i, "--scenario");
                case "--seconds" -> seconds = number(value(args, ++i, "--seconds"), "--seconds", 1, 3600);
                case "--events" -> events = number(value(args, ++i, "--events"), "--events", 0, SimControl.MAX_REPORT_RECORDS);
                default -> throw new UsageException("unknown option " + args[i]);
            }
        }
        return new DemoOptions(scenario, seconds, events);
    }

    private static String value(String[] args, int index, String option) throws UsageException {
        if (index >= args.length) {
            throw new UsageException(option + " needs a value");
        }
        return args[index];
    }

    private static int number(String text, String option, int min, int max) throws UsageException {
        try {
            int value = Integer.parseInt(text);
            if (value >= min && value <= max) {
                return value;
            }
        } catch (NumberFormatException ignored) {
            // reported below like an out-of-range number
        }
        throw new UsageException(option + " takes a number from " + min + " to " + max + ", not " + text);
    }
}
