/*
 * Stands between the library and the handler under test: the callback forwards each record to the
 * current target, then stores times, result and allocation count in an array sized beforehand. An
 * atomic counter gives each event its own index, so overlapping callbacks write different
 * elements. Set a target before the first event, and reset only while no callback is running.
 */
#include "event_timing.h"

#include <atomic>
#include <vector>

#include "alloc_probe.h"
#include "common/little_endian.h"
#include "controller/lib_command.h"
#include "monotonic_clock.h"

namespace {

std::atomic<QvAenCallbackFn> eventTarget{nullptr};
std::vector<EventSample> samples;  // sized by ResetEventSamples, never grown by events
std::atomic<uint32_t> sampleCount{0};

}  // namespace

void SetEventTarget(QvAenCallbackFn target) { eventTarget.store(target); }

void ResetEventSamples(uint32_t capacity) {
  samples.assign(capacity, EventSample{});
  sampleCount.store(0);
}

uint32_t EventSampleCount() {
  // The counter keeps rising past the capacity: with room for 100 samples and 130 events it holds
  // 130, and this returns 100.
  const uint32_t count = sampleCount.load();
  return count < samples.size() ? count : static_cast<uint32_t>(samples.size());
}

const EventSample* EventSamples() { return samples.data(); }

extern "C" int TimedAenCallback(void* record) {
  const QvAenCallbackFn target = eventTarget.load();
  // Read outside the two clock readings, as is the second count below, so counting adds nothing to
  // the measured time.
  const uint32_t allocationsBefore = TotalAllocationsNow();
  const int64_t entryNs = MonotonicNowNs();
  const int result = target(record);
  const int64_t returnNs = MonotonicNowNs();
  const uint32_t allocations = TotalAllocationsNow() - allocationsBefore;
  const uint32_t index = sampleCount.fetch_add(1);
  if (index < samples.size()) samples[index] = EventSample{entryNs, returnNs, result, allocations};
  return result;
}

bool RegisterTimedCallback(QvProcessLibCommandFn entry) {
  // The library keeps the address from the record; the record itself is only
  // read during the call.
  static uint8_t record[QV_REGISTRATION_CALLBACK_WORD + 4] = {};
  StoreU32(record + QV_REGISTRATION_CALLBACK_WORD,
           AddressWord(reinterpret_cast<void*>(&TimedAenCallback)));
  LibCommandBlock command;
  command.bytes[QV_LIB_COMMAND_CMD_TYPE] = 0;
  command.bytes[QV_LIB_COMMAND_CMD] = QV_REGISTER_AEN;
  StoreU32(command.bytes + QV_LIB_COMMAND_CMD_PARAM, AddressWord(record));
  return entry != nullptr && entry(command.bytes) == 0;
}
