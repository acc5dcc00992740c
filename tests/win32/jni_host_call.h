// A native method called as the Windows JVM of the bridge's word size calls
// it. One implementation per word size, chosen in CMake:
//   jni_host_call_i686.cpp    JNICALL is __stdcall: the arguments go on the
//                             stack and the native must remove them itself
//   jni_host_call_x86_64.cpp  the one x64 calling convention: the arguments
//                             in RCX, RDX, R8 and R9, the caller cleans up
#pragma once

#include <cstdint>
#include <string>

namespace host_call {

constexpr uint32_t kMaxArguments = 4;

// Calls `fn` with `count` (at most kMaxArguments) pointer-sized arguments
// and returns what it left in the result register. `problem` stays empty
// unless the call broke the convention (it is then what went wrong).
uintptr_t CallAsJvm(const void* fn, const uintptr_t* arguments, uint32_t count, std::string* problem);

}  // namespace host_call
