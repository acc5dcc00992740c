package plugins;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;
import java.util.logging.Level;
import java.util.logging.Logger;

/**
 * Loads the bridge library once for both plugin classes and remembers the outcome.
 *
 * <p>The bridge is looked for in two places, in this order:
 * <ol>
 * <li>the file named by the system property {@value #LIBRARY_FILE_PROPERTY}, when it
 * is set (a relative name counts from the current folder);</li>
 * <li>{@code System.loadLibrary("quorvanejni")}, which searches
 * {@code java.library.path} for {@code libquorvanejni.so} or {@code quorvanejni.dll}.</li>
 * </ol>
 * With the property unset this is exactly what the plugin classes always did. When
 * the named file fails and the search succeeds, a warning is logged.
 *
 * <p>When neither works, {@link #isAvailable()} is false and
 * {@link #unavailabilityCause()} is an {@link UnsatisfiedLinkError} whose message
 * names what was tried and why it failed, the JVM's data model (the bridge needs a
 * 32-bit JVM) and the operating system. Creating a plugin object then throws that
 * explanation, every time, instead of a bare link error once and
 * {@code NoClassDefFoundError} afterwards. The static native methods of the plugin
 * classes cannot check first: called without a loaded bridge they throw the JVM's own
 * {@code UnsatisfiedLinkError}.
 *
 * <p>Thread-safe: the first call from any thread loads, once per class loader.
 */
public final class QuorvaneBridge {
    /** System property naming the bridge file to load before the library path is searched. Value: {@value}. */
    public static final String LIBRARY_FILE_PROPERTY = "quorvanejni.library.file";
    /** The name given to {@code System.loadLibrary}. Value: {@value}. */
    public static final String LIBRARY_NAME = "quorvanejni";

    private static final Logger LOG = Logger.getLogger(QuorvaneBridge.class.getName());

    private QuorvaneBridge() {
    }

    /** The outcome, decided when the holder is first used; the JVM makes that once and thread-safe. */
    private static final class Outcome {
        static final UnsatisfiedLinkError FAILURE = load();
    }

    /**
     * Loads the bridge unless that has been tried already.
     *
     * @return true when the bridge is loaded
     */
    public static boolean isAvailable() {
        return Outcome.FAILURE == null;
    }

    /**
     * Why the bridge could not be loaded.
     *
     * @return null when it is loaded, else the explanation, with each attempt's own
     *         error as its cause and suppressed exceptions
     */
    public static Throwable unavailabilityCause() {
        return Outcome.FAILURE;
    }

    /**
     * Throws when the bridge could not be loaded.
     *
     * @throws UnsatisfiedLinkError with the explanation of {@link #unavailabilityCause()}
     */
    public static void checkAvailable() {
        UnsatisfiedLinkError failure = Outcome.FAILURE;
        if (failure != null) {
            UnsatisfiedLinkError thrown = new UnsatisfiedLinkError(failure.getMessage());
            thrown.initCause(failure);
            throw thrown;
        }
    }

    private static UnsatisfiedLinkError load() {
        List<String> attempts = new ArrayList<>();
        List<Throwable> failures = new ArrayList<>();
        String named = System.getProperty(LIBRARY_FILE_PROPERTY, "");
        if (!named.isEmpty()) {
            String file = new File(named).getAbsolutePath();
            try {
                System.load(file);
                return null;
            } catch (UnsatisfiedLinkError | SecurityException e) {
                attempts.add("System.load(\"" + file + "\") (system property " + LIBRARY_FILE_PROPERTY + "): "
                        + e.getMessage());
                failures.add(e);
            }
        }
        try {
            System.loadLibrary(LIBRARY_NAME);
            if (!failures.isEmpty()) {
                LOG.log(Level.WARNING, "The bridge named by " + LIBRARY_FILE_PROPERTY + " could not be loaded; "
                        + LIBRARY_NAME + " was loaded from java.library.path instead", failures.get(0));
            }
            return null;
        } catch (UnsatisfiedLinkError | SecurityException e) {
            attempts.add("System.loadLibrary(\"" + LIBRARY_NAME + "\"), the file " + System.mapLibraryName(LIBRARY_NAME)
                    + " in java.library.path=" + System.getProperty("java.library.path") + ": " + e.getMessage());
            failures.add(e);
        }
        UnsatisfiedLinkError failure = new UnsatisfiedLinkError(explain(attempts, System.getProperties()));
        failure.initCause(failures.get(0));
        for (Throwable later : failures.subList(1, failures.size())) {
            failure.addSuppressed(later);
        }
        return failure;
    }

    /** The message of a failed load: the attempts, then the JVM and the OS, one line each. */
    static String explain(List<String> attempts, Properties system) {
        StringBuilder out = new StringBuilder("The quorvanejni bridge could not be loaded. Tried:");
        for (int i = 0; i < attempts.size(); i++) {
            out.append("\n  ").append(i + 1).append(". ").append(attempts.get(i));
        }
        String model = system.getProperty("sun.arch.data.model");
        String told = "sun.arch.data.model=" + model;
        if (model == null) {
            // Some JVMs lack the property; os.arch names the processor the JVM was built for.
            String arch = system.getProperty("os.arch");
            model = dataModelOf(arch);
            told = "os.arch=" + arch + "; sun.arch.data.model is not set";
        }
        out.append("\nJVM: ");
        if ("32".equals(model)) {
            out.append("32-bit (").append(told).append("): it loads ").append(BRIDGE_32);
        } else if ("64".equals(model)) {
            out.append("64-bit (").append(told).append("): it loads ").append(BRIDGE_64);
        } else {
            out.append("data model unknown (").append(told).append("): a 32-bit JVM loads ").append(BRIDGE_32)
                    .append(", a 64-bit one ").append(BRIDGE_64);
        }
        out.append("; Java ").append(system.getProperty("java.version"))
                .append(" in ").append(system.getProperty("java.home"));
        out.append("\nOS: ").append(system.getProperty("os.name")).append(' ')
                .append(system.getProperty("os.version")).append(" (").append(system.getProperty("os.arch"))
                .append(')');
        return out.toString();
    }

    /** The bridge for each data model: same file name, its own package. */
    static final String BRIDGE_32 = "the 32-bit bridge (libquorvanejni.so of the i386 package, quorvanejni.dll of"
            + " the windows-x86 zip), which runs the controller libraries in the JVM or in quorvanejni-host";
    static final String BRIDGE_64 = "the 64-bit bridge (libquorvanejni.so of the amd64 package, quorvanejni.dll of"
            + " the windows-x64 zip), which runs the 32-bit controller libraries in quorvanejni-host";

    /** "32" or "64" for the processor names a JVM reports as os.arch, null for others and for null. */
    static String dataModelOf(String arch) {
        if (arch == null) {
            return null;
        }
        if (arch.contains("64") || arch.equals("s390x")) {
            return "64";
        }
        return arch.matches("x86|i[3-6]86|arm.*|ppc|mips(el)?|sparc|s390") ? "32" : null;
    }
}
