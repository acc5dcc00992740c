// A tiny library for the loading tests: one plain C export, and nothing that
// would keep it from being unloaded.
extern "C" int QvTestModuleAnswer() { return 42; }
