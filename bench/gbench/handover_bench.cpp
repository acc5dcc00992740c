// One event through the hand-over without a virtual machine: this thread
// reports back to back, a loop thread "delivers" by copying the record. The
// bridge's AENHandler and RunCallbackLoop against the floor's handler and
// loop. Trace file in the current directory, dump on standard output
// (scripts/bench.sh sends it to /dev/null).
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <unistd.h>

#include "bench_record.h"
#include "controller/init_shutdown.h"
#include "events/aen_handover.h"
#include "floor_handover.h"
#include "paired.h"

namespace {

struct Sink {
  uint8_t bytes[QV_AEN_RECORD_SIZE];
};

void CopyRecord(void* context, const uint8_t* record) {
  Sink* sink = static_cast<Sink*>(context);
  std::memcpy(sink->bytes, record, sizeof sink->bytes);
  benchmark::ClobberMemory();
}

// Both loops run side by side; the batches alternate between the handlers.
void BM_HandoverPaired(benchmark::State& state) {
  ::unlink("quorvanejnidebug.txt");
  SyncObjectHandles created;
  if (CreateSyncObject(&created.waitSemaphore, 0, kWaitSemaphoreName) != 0 ||
      CreateSyncObject(&created.processedSemaphore, 0, kProcessedSemaphoreName) != 0 ||
      CreateSyncObject(&created.eventMutex, 1, kEventMutexName) != 0) {
    state.SkipWithError("cannot create the bridge's named objects");
    return;
  }
  AttachSyncObjects(created);
  // Back to back, so the floor is its spinning policy.
  const int floor = FloorInstance(FloorWaitPolicy::SpinThenBlock, 0);
  ResetFloorHandover(floor);
  const QvAenCallbackFn floorHandler = FloorAenHandler(floor);
  Sink bridgeSink;
  Sink floorSink;
  std::thread bridgeLoop([&bridgeSink] { RunCallbackLoop(CopyRecord, &bridgeSink); });
  std::thread floorLoop([&floorSink, floor] { RunFloorCallbackLoop(floor, CopyRecord, &floorSink); });
  auto record = BenchEventRecord();
  RunPaired(
      state, 32, [&record] { benchmark::DoNotOptimize(AENHandler(record.data())); },
      [&record, floorHandler] { benchmark::DoNotOptimize(floorHandler(record.data())); });
  RequestCallbackLoopStop();
  StopFloorCallbackLoop(floor);
  bridgeLoop.join();  // the bridge's loop closes the three objects as it ends
  floorLoop.join();
}
BENCHMARK(BM_HandoverPaired)->UseRealTime();

}  // namespace
