// Where the host process looks first for a library given by bare name. In
// the JVM, LoadLibraryA looks first in the folder of the JVM's program
// (java.exe's), where the controller libraries are often installed; in the
// host it would look first in the host's own folder. So the host names its
// parent's program folder here, and LoadDynamicLibrary tries that folder
// before the search order.
//
// Owner: the host's main thread, in TieLifeToParent, once, before any
// library is loaded and before any other thread runs; read-only after that.
// Never set in the bridge itself.
#pragma once

namespace platform {

void PreferLibraryFolder(const char* folder);

}  // namespace platform
