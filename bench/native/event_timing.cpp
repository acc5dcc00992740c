#include "event_timing.h"

#include <atomic>
#include <vector>

#include "alloc_probe.h"
#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "monotonic_clock.h"

namespace {

std::atomic<AenCallbackFn> eventTarget{nullptr};
std::vector<EventSample> samples;  // sized by ResetEventSamples, never grown by events
std::atomic<uint32_t> sampleCount{0};

}  // namespace

void SetEventTarget(AenCallbackFn target) { eventTarget.store(target); }

void ResetEventSamples(uint32_t capacity) {
  samples.assign(capacity, EventSample{});
  sampleCount.store(0);
}

uint32_t EventSampleCount() {
  const uint32_t count = sampleCount.load();
  return count < samples.size() ? count : static_cast<uint32_t>(samples.size());
}

const EventSample* EventSamples() { return samples.data(); }

extern "C" int TimedAenCallback(void* record) {
  const AenCallbackFn target = eventTarget.load();
  const uint32_t allocationsBefore = TotalAllocationsNow();
  const int64_t entryNs = MonotonicNowNs();
  const int result = target(record);
  const int64_t returnNs = MonotonicNowNs();
  const uint32_t allocations = TotalAllocationsNow() - allocationsBefore;
  const uint32_t index = sampleCount.fetch_add(1);
  if (index < samples.size()) samples[index] = EventSample{entryNs, returnNs, result, allocations};
  return result;
}

bool RegisterTimedCallback(ProcessLibCommandFn entry) {
  // The library keeps the address from the record; the record itself is only
  // read during the call.
  static uint8_t record[lib_command::kRegistrationCallbackOffset + 4] = {};
  StoreU32(record + lib_command::kRegistrationCallbackOffset,
           AddressWord(reinterpret_cast<void*>(&TimedAenCallback)));
  LibCommandBlock command;
  command.bytes[lib_command::kCmdType] = 0;
  command.bytes[lib_command::kCmd] = lib_command::kCmdRegisterAen;
  StoreU32(command.bytes + lib_command::kCmdParam, AddressWord(record));
  return entry != nullptr && entry(command.bytes) == 0;
}
