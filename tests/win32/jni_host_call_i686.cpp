// 32-bit Windows: JNICALL is __stdcall, so a native removes its own arguments
// from the stack; one built as cdecl would corrupt the JVM's stack. The call
// measures that.
#include "jni_host_call.h"

// Calls `fn` with `count` 32-bit arguments on a 16-byte aligned stack and
// reports in *stackDelta how far the stack pointer moved across the call: 0
// when the callee removed its arguments (stdcall), -4 * count for cdecl.
extern "C" uint32_t qv_call_measuring_stack(const void* fn, const uint32_t* arguments, uint32_t count,
                                            int32_t* stackDelta);
asm(R"(
    .text
    .globl _qv_call_measuring_stack
    .def _qv_call_measuring_stack; .scl 2; .type 32; .endef
_qv_call_measuring_stack:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %esi
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    addl %eax, %esp
    movl %esp, %edi
    movl 12(%ebp), %edx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl 8(%ebp), %eax
    call *%eax
    movl %esp, %ecx
    subl %edi, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    movl %esi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace host_call {

uintptr_t CallAsJvm(const void* fn, const uintptr_t* arguments, uint32_t count, std::string* problem) {
  uint32_t words[kMaxArguments] = {};
  for (uint32_t i = 0; i < count; ++i) words[i] = static_cast<uint32_t>(arguments[i]);
  int32_t stackDelta = 0;
  const uint32_t result = qv_call_measuring_stack(fn, words, count, &stackDelta);
  if (stackDelta != 0) {
    *problem = "left the stack pointer " + std::to_string(stackDelta) +
               " bytes off: it is not a JNICALL (__stdcall) function of " + std::to_string(count) + " arguments";
  }
  return result;
}

}  // namespace host_call
