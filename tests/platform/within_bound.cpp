/*
 * Runs a step on a detached thread and waits for its completion flag, ending the whole process if
 * the time runs out.
 */
#include "within_bound.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace platform_test {

void WithinBound(const char* what, uint32_t boundMs, std::function<void()> step) {
  struct Finish {
    std::mutex guard;
    std::condition_variable changed;
    bool done = false;
  };
  // Shared ownership: the caller may return while the step's thread is still inside notify_all or
  // releasing the mutex.
  auto finish = std::make_shared<Finish>();
  std::thread([finish, step = std::move(step)] {
    step();
    std::lock_guard<std::mutex> lock(finish->guard);
    finish->done = true;
    finish->changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(finish->guard);
  if (finish->changed.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return finish->done; })) return;
  ADD_FAILURE() << what << " did not happen within " << boundMs << " ms";
  // _Exit runs no destructors or exit handlers that a stuck step could block, and need not flush
  // stdout, hence the flush here.
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace platform_test
