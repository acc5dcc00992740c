// Shared fixtures for the core tests: a scratch current directory for the
// trace file, captured standard output, and stand-in library entry points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "quorvanejni/controller_library.h"

// Runs each test in a fresh current directory and empties both slots.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Everything appended to the trace file so far in this test.
  std::string Trace() const;
  std::string scratchDir_;
  std::string oldDir_;
};

// Plants a stand-in entry point in a slot (1 or 2), or empties it (null).
void PlantEntry(int generation, QvProcessLibCommandFn entry);

std::string ReadFile(const std::string& path);
// The file's text with CR LF line ends read as LF.
std::string ReadTextFile(const std::string& path);
