// A library that a controller library needs and that no search path holds.
extern "C" __attribute__((visibility("default"))) int QvAbsentDependencyValue() { return 7; }
