// Fuzzes AENCallBack with arbitrary 268-byte event records. Each record is a
// heap block of exactly 268 bytes, so under ASan a read past its end (a text
// without a NUL byte running on, a field of the wrong width) stops the run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "events/aen_dump.h"
#include "events/aen_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  std::unique_ptr<uint8_t[]> record(new uint8_t[QV_AEN_RECORD_SIZE]());
  std::memcpy(record.get(), input, std::min<size_t>(size, QV_AEN_RECORD_SIZE));
  const int status = AENCallBack(record.get());
  if (status != AenStatus(record.get())) {
    std::fprintf(stderr, "aen dump fuzzer: AENCallBack returned %d for status %u\n", status, AenStatus(record.get()));
    std::abort();
  }
  return 0;
}
