// The library's own event threads: the timed schedule that event registration
// starts, and the threads of the "report events" control command. Each thread
// calls the registered callback and waits for it to return; no lock of the
// library is held during the call, so the callback may send commands.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "quorvanejni/controller_library.h"
#include "scenario.h"

namespace sim {

using EventRecord = std::array<uint8_t, QV_AEN_RECORD_SIZE>;

// Whom a thread reports to, and whether it crashes instead (the scenario's
// crash-on-event fault, as it stood when the thread was asked to report).
struct EventReporter {
  QvAenCallbackFn callback;
  bool crashOnEvent;
};

// Starts one thread that reports the events in the order of their delays, each
// `delayMs` after now, until StopEventThreads. False when no thread could be started.
bool StartScheduledEvents(EventReporter reporter, std::vector<ScheduledEvent> events);

// Starts one thread per record and lets them all go together. False when not
// every thread could be started; those that were still report.
bool ReportEventsNow(EventReporter reporter, const std::vector<EventRecord>& records);

// Reports one record on the calling thread and counts it like the others.
void ReportEventOnThisThread(EventReporter reporter, EventRecord& record);

// True once no event thread runs; false when that takes longer than timeoutMs.
bool WaitForEventThreads(uint32_t timeoutMs);

// Ends the schedules that wait for their next event and joins every event
// thread; a thread inside the callback is waited for.
void StopEventThreads();

struct CallbackCounts {
  uint32_t made;         // callbacks entered
  uint32_t returnedOne;  // callbacks that returned 1
  uint32_t running;      // event threads not yet finished
};
CallbackCounts ReadCallbackCounts();
void ResetCallbackCounts();

}  // namespace sim
