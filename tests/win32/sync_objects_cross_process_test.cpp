// Named objects between two processes of one Wine prefix (one namespace of
// named objects): a second instance sees the names as taken, and the names
// come free when the holding process ends, however it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/sync_objects.h"
#include "test_support.h"

namespace {

using win32_test::ChildProcess;
using win32_test::Quoted;
using win32_test::UniqueName;

std::string Holder() { return Quoted(win32_test::ProgramDirectory() + "sync_name_holder.exe"); }

// UniqueName depends only on process and role, so every Names in this process holds the same two
// strings. Each test must therefore leave both names free for the next.
struct Names {
  std::string semaphore = UniqueName("xp_sem");
  std::string mutex = UniqueName("xp_mutex");
};

// Manual reset and initially unset. The event must exist before the holder starts, because the
// holder only opens it by name and exits with 64 if that fails.
struct Event {
  explicit Event(const std::string& name) : name(name), handle(::CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
  ~Event() { ::CloseHandle(handle); }
  std::string name;
  HANDLE handle;
};

// Creates both names in this process and closes them again; bit 0 / bit 1
// as the holder reports them.
int CreateBothHere(const Names& names) {
  const auto sem = platform::CreateNamedSemaphore(names.semaphore.c_str(), 0, 1000);
  const auto mutex = platform::CreateNamedMutex(names.mutex.c_str());
  EXPECT_NE(sem.handle, nullptr);
  EXPECT_NE(mutex.handle, nullptr);
  int code = 0;
  if (sem.outcome == platform::SyncCreateOutcome::kAlreadyExisted) code |= 1;
  if (mutex.outcome == platform::SyncCreateOutcome::kAlreadyExisted) code |= 2;
  // An open handle here would keep the name alive, and the later call that expects 0 would get a
  // bit set.
  platform::CloseSyncObject(sem.handle);
  platform::CloseSyncObject(mutex.handle);
  return code;
}

enum class HolderEnd { kQuits, kIsTerminated };

class HeldByAnotherProcess : public ::testing::TestWithParam<HolderEnd> {};

TEST_P(HeldByAnotherProcess, NamesAreTakenWhileItLivesAndFreeAfterItEnds) {
  Names names;
  Event ready(UniqueName("ready"));
  Event quit(UniqueName("quit"));
  ChildProcess holder(Holder() + " hold " + ready.name + " " + quit.name + " " + names.semaphore + " " +
                      names.mutex);
  ASSERT_TRUE(holder.started());
  // The holder sets this event after its creations, so the check below cannot run too early.
  ASSERT_EQ(::WaitForSingleObject(ready.handle, 60000), WAIT_OBJECT_0);

  // Bit 0 for the semaphore and bit 1 for the mutex: 1 | 2 = 3.
  EXPECT_EQ(CreateBothHere(names), 3) << "both names are held by the other process";

  if (GetParam() == HolderEnd::kQuits) {
    ::SetEvent(quit.handle);
    EXPECT_EQ(holder.WaitForExit(), 0) << "the holder created both names fresh";
  } else {
    // No quit event and no exit code here: the kernel closes the handles of a terminated process.
    // The check below needs that done when Kill() returns.
    holder.Kill();
  }
  EXPECT_EQ(CreateBothHere(names), 0) << "the names died with their holder";
}

INSTANTIATE_TEST_SUITE_P(Win32, HeldByAnotherProcess,
                         ::testing::Values(HolderEnd::kQuits, HolderEnd::kIsTerminated),
                         [](const auto& info) {
                           return std::string(info.param == HolderEnd::kQuits ? "Quits" : "IsTerminated");
                         });

// The opposite direction: this process owns the names and a short-lived probe reports on them.
TEST(CrossProcessNames, AnotherProcessSeesTheNamesThatThisProcessHolds) {
  Names names;
  const auto sem = platform::CreateNamedSemaphore(names.semaphore.c_str(), 0, 1000);
  const auto mutex = platform::CreateNamedMutex(names.mutex.c_str());
  ASSERT_NE(sem.handle, nullptr);
  ASSERT_NE(mutex.handle, nullptr);

  ChildProcess whileHeld(Holder() + " probe " + names.semaphore + " " + names.mutex);
  EXPECT_EQ(whileHeld.WaitForExit(), 3);

  platform::CloseSyncObject(sem.handle);
  platform::CloseSyncObject(mutex.handle);
  // The first probe has exited and its handles went with it, so closing the two handles here
  // removed the last ones and the new probe creates both names fresh.
  ChildProcess afterClose(Holder() + " probe " + names.semaphore + " " + names.mutex);
  EXPECT_EQ(afterClose.WaitForExit(), 0);
}

}  // namespace
