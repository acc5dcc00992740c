// One event through the hand-over without a virtual machine: this thread
// reports back to back, a second thread runs the callback loop and "delivers"
// by copying the record. The bridge's AENHandler and RunCallbackLoop against
// the floor's handler and loop. Trace file in the current directory, dump on
// standard output (scripts/bench.sh sends it to /dev/null).
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <unistd.h>

#include "bench_record.h"
#include "controller/init_shutdown.h"
#include "events/aen_handover.h"
#include "floor_handover.h"

namespace {

struct Sink {
  uint8_t bytes[aen_record::kSize];
};

void CopyRecord(void* context, const uint8_t* record) {
  Sink* sink = static_cast<Sink*>(context);
  std::memcpy(sink->bytes, record, sizeof sink->bytes);
  benchmark::ClobberMemory();
}

void BM_HandoverBridge(benchmark::State& state) {
  ::unlink("quorvanejnidebug.txt");
  SyncObjectHandles created;
  if (CreateSyncObject(&created.waitSemaphore, 0, kWaitSemaphoreName) != 0 ||
      CreateSyncObject(&created.processedSemaphore, 0, kProcessedSemaphoreName) != 0 ||
      CreateSyncObject(&created.eventMutex, 1, kEventMutexName) != 0) {
    state.SkipWithError("cannot create the bridge's named objects");
    return;
  }
  AttachSyncObjects(created);
  Sink sink;
  std::thread loop([&sink] { RunCallbackLoop(CopyRecord, &sink); });
  auto record = BenchEventRecord();
  for (auto _ : state) {
    benchmark::DoNotOptimize(AENHandler(record.data()));
  }
  RequestCallbackLoopStop();
  loop.join();  // the loop closes the three objects as it ends
}
BENCHMARK(BM_HandoverBridge)->UseRealTime();

void BM_HandoverFloor(benchmark::State& state) {
  ::unlink("quorvanejnidebug.txt");
  ResetFloorHandover();
  Sink sink;
  std::thread loop([&sink] { RunFloorCallbackLoop(CopyRecord, &sink); });
  auto record = BenchEventRecord();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FloorAenHandler(record.data()));
  }
  StopFloorCallbackLoop();
  loop.join();
}
BENCHMARK(BM_HandoverFloor)->UseRealTime();

}  // namespace
