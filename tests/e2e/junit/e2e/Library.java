package e2e;

import java.nio.file.Path;

/** The controller library files a child can be given, found through its LD_LIBRARY_PATH. */
public enum Library {
    IR("libquorvaneir.so", BuildPaths.SIM_DIR),
    IR2("libquorvaneir-2.so", BuildPaths.SIM_DIR),
    /** Loads, but exports no entry point. */
    IR_NOENTRY("libquorvaneir.so", BuildPaths.SIM_NOENTRY_DIR),
    IR2_NOENTRY("libquorvaneir-2.so", BuildPaths.SIM_NOENTRY_DIR),
    /** Exports its entry point, but a library it needs is nowhere to be found: it cannot be loaded. */
    IR_NEEDS_ABSENT("libquorvaneir.so", BuildPaths.NEEDS_ABSENT_DIR);

    final String fileName;
    private final Path folder;

    Library(String fileName, Path folder) {
        this.fileName = fileName;
        this.folder = folder;
    }

    Path file() {
        return folder.resolve(fileName);
    }
}
