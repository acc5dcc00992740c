// The few OS services the simulated libraries need. One implementation per OS:
// sim_platform_posix.cpp and sim_platform_win32.cpp.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// The value of an environment variable as the process sees it now; empty when
// unset. (A statically linked Windows DLL has a C runtime of its own whose
// getenv would not see later changes, hence the OS call there.)
std::string ReadEnvironment(const char* name);

// Appends `length` bytes to the file as one write at its end, creating the file
// when missing; failures are ignored. Appends of both libraries to one file
// land whole.
void AppendToFile(const std::string& path, const char* text, size_t length);

// Writes the text to the process's standard error, unbuffered.
void WriteStandardError(const std::string& text);

}  // namespace sim
