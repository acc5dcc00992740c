// LD_PRELOAD library that counts heap allocations (every malloc-family call
// that hands out memory), per thread and for the whole process, and forwards
// to glibc. The benchmark reads the counts through the two functions at the
// end; a process without this library simply has no such symbols.
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
void __libc_free(void* pointer);
}

namespace {

// initial-exec: a preloaded library sits in static TLS, and the dynamic TLS
// path could itself call malloc.
__thread uint32_t threadCount __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<uint32_t> totalCount{0};

void Count() {
  ++threadCount;
  totalCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t QvBenchThreadAllocations() { return threadCount; }
__attribute__((visibility("default"))) uint32_t QvBenchTotalAllocations() {
  return totalCount.load(std::memory_order_relaxed);
}

__attribute__((visibility("default"))) void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** result, size_t alignment, size_t size) {
  Count();
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return 12;  // ENOMEM
  *result = pointer;
  return 0;
}

__attribute__((visibility("default"))) void* valloc(size_t size) {
  Count();
  return __libc_valloc(size);
}

__attribute__((visibility("default"))) void* pvalloc(size_t size) {
  Count();
  return __libc_pvalloc(size);
}

__attribute__((visibility("default"))) void free(void* pointer) { __libc_free(pointer); }

}  // extern "C"
