// The wait question on Windows: a rendezvous of two threads through two
// named semaphores, as the hand-over has, with WaitForSingleObject blocking at
// once (what the bridge does) against polling it with a zero time-out for up
// to 50 µs first. Back to back, and isolated: the partner idle for a gap
// before each round trip. Prints one Markdown table of round-trip times.
//
// Under Wine every wait, poll and release is a call into the Wine server
// process, so these figures describe Wine, not the Windows kernel; see
// docs/performance.md for what they do and do not show.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/sync_objects.h"

namespace {

constexpr double kSpinMicros = 50;

double Micros(LONGLONG ticks) {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency);
}

LONGLONG Now() {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

void BlockingWait(HANDLE handle) { ::WaitForSingleObject(handle, INFINITE); }

void SpinThenBlock(HANDLE handle) {
  const LONGLONG start = Now();
  do {
    if (::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) return;
    YieldProcessor();
  } while (Micros(Now() - start) < kSpinMicros);
  ::WaitForSingleObject(handle, INFINITE);
}

void BridgeWait(HANDLE handle) { platform::WaitForSyncObject(handle); }

// Quiet before a round trip: slept for gaps of a millisecond or more (the
// scheduler's grain), waited out on the clock below that.
void Gap(double micros) {
  if (micros >= 1000) {
    ::Sleep(static_cast<DWORD>(micros / 1000));
    return;
  }
  const LONGLONG start = Now();
  while (Micros(Now() - start) < micros) YieldProcessor();
}

struct Result {
  double p50;
  double p99;
};

Result RoundTrips(void (*wait)(HANDLE), int count, double gapMicros) {
  static int serial = 0;
  char there[64];
  char back[64];
  std::snprintf(there, sizeof there, "QvWaitBench_There_%lu_%d", ::GetCurrentProcessId(), serial);
  std::snprintf(back, sizeof back, "QvWaitBench_Back_%lu_%d", ::GetCurrentProcessId(), serial++);
  HANDLE thereSemaphore = platform::CreateNamedSemaphore(there, 0, 1000).handle;
  HANDLE backSemaphore = platform::CreateNamedSemaphore(back, 0, 1000).handle;
  std::thread partner([&] {
    for (int i = 0; i < count; ++i) {
      wait(thereSemaphore);
      platform::ReleaseSemaphoreByOne(backSemaphore);
    }
  });
  std::vector<double> times;
  times.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (gapMicros > 0) Gap(gapMicros);
    const LONGLONG start = Now();
    platform::ReleaseSemaphoreByOne(thereSemaphore);
    wait(backSemaphore);
    times.push_back(Micros(Now() - start));
  }
  partner.join();
  platform::CloseSyncObject(thereSemaphore);
  platform::CloseSyncObject(backSemaphore);
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

}  // namespace

int main() {
  struct Policy {
    const char* name;
    void (*wait)(HANDLE);
  };
  const Policy policies[] = {{"block at once (WaitForSingleObject, INFINITE)", BlockingWait},
                             {"poll with a zero time-out for 50 µs, then block", SpinThenBlock},
                             {"the bridge's platform wait", BridgeWait}};
  struct Case {
    const char* name;
    int count;
    double gapMicros;
  };
  const Case cases[] = {{"back to back", 4000, 0}, {"isolated, 200 µs gap", 1000, 200}, {"isolated, 2 ms gap", 300, 2000}};

  std::printf("| wait policy | case | round trip p50, µs | p99, µs |\n|---|---|---:|---:|\n");
  for (const Policy& policy : policies) {
    RoundTrips(policy.wait, 200, 0);  // warm-up
    for (const Case& c : cases) {
      const Result r = RoundTrips(policy.wait, c.count, c.gapMicros);
      std::printf("| %s | %s | %.1f | %.1f |\n", policy.name, c.name, r.p50, r.p99);
      std::fflush(stdout);
    }
  }
  return 0;
}
