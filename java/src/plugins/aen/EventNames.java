package plugins.aen;

/**
 * The names of locales, classes and argument types, as the native event dump prints
 * them (without its line ends). Unnamed values get "Undefined : " and the value in
 * hexadecimal, the class widened with its sign.
 */
public final class EventNames {
    private EventNames() {
    }

    /**
     * Name of a locale. The whole value is compared: several bits set is undefined.
     *
     * @param locale the u16 locale
     * @return its name, or "Undefined : " and the value in hexadecimal
     */
    public static String locale(int locale) {
        switch (locale) {
            case 1: return "LD event";
            case 2: return "PD event";
            case 4: return "Enclosure event";
            case 8: return "BBU event";
            case 16: return "SAS event";
            case 32: return "Boot/Shutdown event";
            case 64: return "Configuration change event";
            case 128: return "Cluster event";
            case 0xFFFF: return "All";
            default: return String.format("Undefined : %X", locale);
        }
    }

    /**
     * Name of a class; -3 is "Undefined : FFFFFFFD".
     *
     * @param eventClass the class as a signed byte, -128..127
     * @return its name, or "Undefined : " and the value widened to 32 bits in hexadecimal
     */
    public static String eventClass(int eventClass) {
        switch (eventClass) {
            case -2: return "Debug information";
            case -1: return "Rebuild/BGI/CC/FGI/Reconstruct progress posting";
            case 0: return "Information";
            case 1: return "Warning";
            case 2: return "Critical";
            case 3: return "Fatal";
            case 4: return "Dead (visible after next controller boot)";
            default: return String.format("Undefined : %X", eventClass);
        }
    }

    private static final String[] ARGUMENT_TYPE_NAMES = {
        null,
        "DQ_EVT_ARGS_CDB_SENSE", "DQ_EVT_ARGS_LD", "DQ_EVT_ARGS_LD_COUNT", "DQ_EVT_ARGS_LD_LBA",
        "DQ_EVT_ARGS_LD_OWNER", "DQ_EVT_ARGS_LD_LBA_PD_LBA", "DQ_EVT_ARGS_LD_PROG", "DQ_EVT_ARGS_LD_STATE",
        "DQ_EVT_ARGS_STRIP", "DQ_EVT_ARGS_PD", "DQ_EVT_ARGS_PD_ERR", "DQ_EVT_ARGS_PD_LBA",
        "DQ_EVT_ARGS_PD_LBA_LD", "DQ_EVT_ARGS_PD_PROG", "DQ_EVT_ARGS_PD_STATE", "DQ_EVT_ARGS_PCI",
        "DQ_EVT_ARGS_RATE", "DQ_EVT_ARGS_STR", "DQ_EVT_ARGS_TIME",
    };

    /**
     * Name of an argument type.
     *
     * @param type the argument type, 0..255
     * @return the name of types 1..19; null for 0 and 20..255, which have no layout
     */
    public static String argumentType(int type) {
        return type >= 1 && type < ARGUMENT_TYPE_NAMES.length ? ARGUMENT_TYPE_NAMES[type] : null;
    }
}
