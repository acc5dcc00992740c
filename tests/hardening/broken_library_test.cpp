// Library files that are there but cannot be loaded: the first-generation file
// is not an object file at all, the second-generation one is a 64-bit object.
// The bridge loads neither, says so, refuses to start, and is left as it was.
// Runs with the library search path on the folder of broken files.
#include <gtest/gtest.h>

#include "bridge_text_format.h"
#include "controller/init_shutdown.h"
#include "controller/library_slots.h"
#include "controller/version_report.h"
#include "standin.h"
#include "support.h"

namespace {

using BrokenLibraryFiles = HardeningTest;

TEST_F(BrokenLibraryFiles, NeitherLoadsAndNothingIsLeftBehind) {
  StdoutSilenced quiet;
  const ProcessSnapshot before = TakeProcessSnapshot();
  EXPECT_FALSE(QuorvaneInit());
  EXPECT_EQ(TraceText(), std::string(bridge_texts::LOADER_START) + bridge_texts::LOAD_FAILED);
  EXPECT_FALSE(IsSlotLoaded(librarySlots[kFirstGeneration]) || IsSlotLoaded(librarySlots[kSecondGeneration]));
  EXPECT_FALSE(IsMapped(kIrStandInFile) || IsMapped(kIr2StandInFile));

  std::vector<uint8_t> packet = MakePacket(3, 7, ControllerOf(2), 8, 8);
  EXPECT_EQ(SendPacket(packet), 0) << "no library, status 0";
  char report[kVersionTextSize];
  BuildVersionReport(report);
  EXPECT_STREQ(report, "");
  EXPECT_FALSE(QuorvaneExit());
  EXPECT_EQ(TakeProcessSnapshot().openDescriptors, before.openDescriptors);
}

}  // namespace
