// A bridge instance in a process of its own that holds the named objects and
// waits to be killed: "idle" with its callback loop parked, "delivering" in
// the middle of a hand-over, with the event mutex taken. Prints "held" once
// the objects are held, or "refused" when another instance has them.
#include <unistd.h>

#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "controller/init_shutdown.h"
#include "events.h"
#include "standin.h"

namespace {

std::mutex guard;
std::condition_variable entered;
bool deliveryEntered = false;

void DeliverAndHang(void*, const uint8_t*) {
  {
    std::lock_guard<std::mutex> lock(guard);
    deliveryEntered = true;
    entered.notify_all();
  }
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  const bool delivering = argc > 1 && std::strcmp(argv[1], "delivering") == 0;
  if (!QuorvaneInit()) {
    std::printf("refused\n");
    return 3;
  }
  std::vector<uint8_t> registration = MakeRegistrationPacket(1);
  SendPacket(registration);
  std::thread loop([] { RunCallbackLoop(DeliverAndHang, nullptr); });
  if (delivering) {
    std::thread reporter([] {
      EventLedger ledger;
      ReportEvent(RegisteredCallback(1), ControllerOf(1), ledger);
    });
    reporter.detach();
    std::unique_lock<std::mutex> lock(guard);
    entered.wait(lock, [] { return deliveryEntered; });  // the hand-over is under way
  }
  // The marker goes straight to the descriptor: buffered console lines of the
  // bridge must not come first or be lost with the kill.
  std::fflush(stdout);
  const char held[] = "held\n";
  (void)!::write(STDOUT_FILENO, held, sizeof held - 1);
  for (;;) ::pause();
}
