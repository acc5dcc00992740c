// What only the Windows append does (the contract's own cases are in
// tests/platform): text mode in detail, sharing with readers, a file that
// another program locks, and another user's file.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/file_append.h"
#include "test_support.h"

namespace {

using win32_test::ReadFileBytes;
using win32_test::ScratchDirectory;

constexpr char kFile[] = "trace.txt";

void Append(const std::string& text) { platform::AppendToTextFile(kFile, text.c_str(), text.size()); }

// Only LF is translated, as the C runtime's text mode stores it: a CR is
// kept as it is, also before an LF.
TEST(FileAppend, TextModeTurnsEachLfIntoCrLfAndKeepsOtherBytes) {
  ScratchDirectory dir("textmode");
  Append("a\r\nb\n\n\r");
  Append("\n");
  EXPECT_EQ(ReadFileBytes(kFile), "a\r\r\nb\r\n\r\n\r\r\n");
}

TEST(FileAppend, ReadersThatShareWritingDoNotBlockAppends) {
  ScratchDirectory dir("viewer");
  Append("first\n");
  // A viewer that keeps the file open for reading and lets others write.
  HANDLE viewer = ::CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  Append("second\n");
  char seen[64] = {};
  DWORD got = 0;
  ::ReadFile(viewer, seen, sizeof seen - 1, &got, nullptr);
  ::CloseHandle(viewer);
  EXPECT_STREQ(seen, "first\r\nsecond\r\n");
}

TEST(FileAppend, TextIsDroppedSilentlyWhenTheFileCannotBeOpened) {
  ScratchDirectory dir("locked");
  Append("before\n");
  {
    // A program that holds the file and lets nobody write to it.
    HANDLE locker =
        ::CreateFileA(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locker, INVALID_HANDLE_VALUE);
    Append("while locked\n");
    ::CloseHandle(locker);
  }
  platform::AppendToTextFile("no_such_directory\\trace.txt", "lost\n", 5);
  // A folder where the file belongs is no file: nothing is written into it.
  ::CreateDirectoryA("folder.txt", nullptr);
  platform::AppendToTextFile("folder.txt", "lost\n", 5);
  EXPECT_EQ(::GetFileAttributesA("folder.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  Append("after\n");  // the next call opens the file again
  EXPECT_EQ(ReadFileBytes(kFile), "before\r\nafter\r\n");
  EXPECT_FALSE(win32_test::FileExists("no_such_directory"));
}

// Planted by the build host (tests/win32/CMakeLists.txt): another user's
// file that everybody may write, which the bridge must leave alone.
TEST(FileAppend, AnotherUsersFileGetsNothingEvenWhenAllMayWriteIt) {
  const std::string file = std::string(QV_OTHER_USERS_FOLDER) + "\\trace.txt";
  if (!win32_test::FileExists(file)) GTEST_SKIP() << "not planted: the build host is not root";
  EXPECT_EQ(platform::AppendToTextFile(file.c_str(), "lost\n", 5), platform::AppendOutcome::kDropped);
  EXPECT_EQ(ReadFileBytes(file), "before\n");
  // A file of ours beside it is written as ever.
  const std::string ours = std::string(QV_OTHER_USERS_FOLDER) + "\\ours.txt";
  EXPECT_EQ(platform::AppendToTextFile(ours.c_str(), "kept\n", 5), platform::AppendOutcome::kWhole);
  EXPECT_EQ(ReadFileBytes(ours), "kept\r\n");
}

}  // namespace
