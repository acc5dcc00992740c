package plugins.aen;

/**
 * The names of locales, classes and argument types, as the native event dump prints
 * them (without its line ends). Unnamed values get "Undefined : " and the value in
 * hexadecimal, the class widened with its sign.
 */
public final class EventNames {
    private EventNames() {
    }

    /** Name of a locale (u16). The whole value is compared: several bits set is undefined. */
    public static String locale(int locale) {
        return switch (locale) {
            case 1 -> "LD event";
            case 2 -> "PD event";
            case 4 -> "Enclosure event";
            case 8 -> "BBU event";
            case 16 -> "SAS event";
            case 32 -> "Boot/Shutdown event";
            case 64 -> "Configuration change event";
            case 128 -> "Cluster event";
            case 0xFFFF -> "All";
            default -> String.format("Undefined : %X", locale);
        };
    }

    /** Name of a class (signed byte, -128..127); -3 is "Undefined : FFFFFFFD". */
    public static String eventClass(int eventClass) {
        return switch (eventClass) {
            case -2 -> "Debug information";
            case -1 -> "Rebuild/BGI/CC/FGI/Reconstruct progress posting";
            case 0 -> "Information";
            case 1 -> "Warning";
            case 2 -> "Critical";
            case 3 -> "Fatal";
            case 4 -> "Dead (visible after next controller boot)";
            default -> String.format("Undefined : %X", eventClass);
        };
    }

    private static final String[] ARGUMENT_TYPE_NAMES = {
        null,
        "DQ_EVT_ARGS_CDB_SENSE", "DQ_EVT_ARGS_LD", "DQ_EVT_ARGS_LD_COUNT", "DQ_EVT_ARGS_LD_LBA",
        "DQ_EVT_ARGS_LD_OWNER", "DQ_EVT_ARGS_LD_LBA_PD_LBA", "DQ_EVT_ARGS_LD_PROG", "DQ_EVT_ARGS_LD_STATE",
        "DQ_EVT_ARGS_STRIP", "DQ_EVT_ARGS_PD", "DQ_EVT_ARGS_PD_ERR", "DQ_EVT_ARGS_PD_LBA",
        "DQ_EVT_ARGS_PD_LBA_LD", "DQ_EVT_ARGS_PD_PROG", "DQ_EVT_ARGS_PD_STATE", "DQ_EVT_ARGS_PCI",
        "DQ_EVT_ARGS_RATE", "DQ_EVT_ARGS_STR", "DQ_EVT_ARGS_TIME",
    };

    /** Name of argument type 1..19; null for 0 and 20..255, which have no layout. */
    public static String argumentType(int type) {
        return type >= 1 && type < ARGUMENT_TYPE_NAMES.length ? ARGUMENT_TYPE_NAMES[type] : null;
    }
}
