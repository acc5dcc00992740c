// A tiny library for the dynamic loading tests: one plain C export.
extern "C" __declspec(dllexport) int QvTestModuleAnswer() { return 42; }
