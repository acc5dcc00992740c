// The trace file cannot be written because the current directory is read-only
// or has been removed, or the disk is full: every trace text is dropped, and
// the bridge goes on loading, routing, reporting and printing as usual. Each
// case runs in a child process so that it can drop root's privileges, which
// ignore directory modes.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bridge_text_format.h"
#include "controller/init_shutdown.h"
#include "events.h"
#include "controller/version_report.h"
#include "standin.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs the whole life of the bridge; the result counts what went wrong.
int UseTheBridge() {
  int failures = 0;
  if (!QuorvaneInit()) ++failures;
  std::vector<uint8_t> registration = MakeRegistrationPacket(2);
  if (SendPacket(registration) != 0) ++failures;
  EventLedger ledger;
  {
    CallbackLoopThread loop(DeliverToLedger, &ledger);
    ReportEvent(RegisteredCallback(2), ControllerOf(2), ledger);
  }
  if (ledger.deliveredCount != 1) ++failures;
  std::vector<uint8_t> packet = MakePacket(9, 9, ControllerOf(1), 4, 4);
  if (SendPacket(packet) != 0 || packet[44] != 0xFF) ++failures;  // the stand-in inverted the data
  char report[kVersionTextSize];
  BuildVersionReport(report);
  const std::string expected =
      bridge_texts::VersionReport(bridge_texts::IrVersion("STANDIN.0001") + bridge_texts::Ir2Version("STANDIN.0001"));
  if (report != expected) ++failures;
  if (!QuorvaneExit()) ++failures;
  return failures;
}

// nobody's home (/nonexistent) cannot hold a lock folder, so the bridge takes
// the login manager's /run/user/<uid>, which is made here in a mount
// namespace of the child's own.
bool GiveNobodyARunFolder() {
  const std::string own = "/run/user/" + std::to_string(kNobody);
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("qv-run", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0 &&
         ::mkdir("/run/user", 0755) == 0 && ::mkdir(own.c_str(), 0700) == 0 &&
         ::chown(own.c_str(), kNobody, kNobody) == 0;
}

bool MakeUnwritable(const std::string& dir) {
  if (::geteuid() != 0) return ::chmod(dir.c_str(), 0555) == 0;
  // As root every directory is writable: become nobody instead.
  return GiveNobodyARunFolder() && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

using WorkingDirectory = HardeningTest;

enum class Loss { Unwritable, Removed, DiskFull };

// Puts the child's current directory into the state; false when it cannot.
bool LoseTheDirectory(Loss loss, const std::string& dir) {
  switch (loss) {
    case Loss::Unwritable:
      return MakeUnwritable(dir);
    case Loss::Removed:
      return ::rmdir(dir.c_str()) == 0;
    case Loss::DiskFull:
      // Every write to /dev/full fails with ENOSPC, the open succeeds.
      return ::symlink("/dev/full", "quorvanejnidebug.txt") == 0;
  }
  return false;
}

TEST_F(WorkingDirectory, UnwritableRemovedOrFullDirectoryDropsTracesOnly) {
  const struct {
    Loss loss;
    const char* name;
  } cases[] = {{Loss::Unwritable, "unwritable"}, {Loss::Removed, "removed"}, {Loss::DiskFull, "disk-full"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = scratchDir_ + "/" + c.name;
    fs::create_directory(dir);
    const ChildOutcome outcome = RunInChild([&] {
      if (::chdir(dir.c_str()) != 0) return 90;
      if (!LoseTheDirectory(c.loss, dir)) return 91;
      const int failures = UseTheBridge();
      // A later directory that can be written gets the texts again.
      if (::chdir("/tmp") != 0) return 92;
      char later[] = "/tmp/qv-later-cwd-XXXXXX";
      if (::mkdtemp(later) == nullptr || ::chdir(later) != 0) return 93;
      std::vector<uint8_t> packet = MakePacket(1, 2, ControllerOf(1), 0, 0);
      SendPacket(packet);
      const std::string laterTrace = ReadFile(std::string(later) + "/quorvanejnidebug.txt");
      const bool traced =
          laterTrace.find(bridge_texts::Format(bridge_texts::CALL_SENT_FORMAT, 1, 2)) != std::string::npos;
      fs::remove_all(later);
      return failures + (traced ? 0 : 50);
    });
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_NE(outcome.stdoutText.find(bridge_texts::Format(bridge_texts::SUMMARY_BEFORE_FORMAT, 9, 9)),
              std::string::npos)
        << outcome.stdoutText;
    EXPECT_NE(outcome.stdoutText.find(bridge_texts::Format(bridge_texts::EXIT_AFTER_FORMAT, 0)), std::string::npos);
    EXPECT_NE(outcome.stdoutText.find(bridge_texts::Format(bridge_texts::DUMP_STATUS_FORMAT, 7)), std::string::npos);
    if (c.loss == Loss::Unwritable) {
      EXPECT_FALSE(fs::exists(dir + "/quorvanejnidebug.txt"));
    }
  }
}

}  // namespace
