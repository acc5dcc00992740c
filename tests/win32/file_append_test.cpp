// The trace file append of the Windows layer: text-mode bytes, shared with
// readers, never truncated, and whole appends under concurrency.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_append.h"
#include "test_support.h"

namespace {

using win32_test::ReadFileBytes;
using win32_test::ScratchDirectory;

constexpr char kFile[] = "trace.txt";

void Append(const std::string& text) { platform::AppendToTextFile(kFile, text.c_str(), text.size()); }

// Text mode as the C runtime writes it: each "\n" becomes CR LF.
std::string TextMode(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(FileAppend, StoresEachTextInTextModeOneAfterAnother) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::string bytes;
  };
  const std::string longText = std::string(3000, 'x') + "\n" + std::string(3000, 'y') + "\n\n";
  const Case cases[] = {
      {"line end becomes CR LF", {"Inside the macro CTRL_IR.\n"}, "Inside the macro CTRL_IR.\r\n"},
      {"texts without line ends run on", {"1.14 QuorvaneIR Version 7.2", "Get version call failed.\n"},
       "1.14 QuorvaneIR Version 7.2Get version call failed.\r\n"},
      {"only LF is translated", {"a\r\nb\n\n\r"}, "a\r\r\nb\r\n\r\n\r"},
      {"per-cent signs are plain bytes", {"100% %d %s %n\n"}, "100% %d %s %n\r\n"},
      {"text longer than any stack buffer", {longText}, TextMode(longText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir("append");
    for (const std::string& text : c.texts) Append(text);
    EXPECT_EQ(ReadFileBytes(kFile), c.bytes);
  }
}

TEST(FileAppend, EmptyTextCreatesTheFileAndAddsNothing) {
  ScratchDirectory dir("empty");
  Append("");
  EXPECT_TRUE(win32_test::FileExists(kFile));
  EXPECT_EQ(ReadFileBytes(kFile), "");
}

TEST(FileAppend, ExtendsAFileLeftFromEarlierRuns) {
  ScratchDirectory dir("extend");
  HANDLE old = ::CreateFileA(kFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(old, "earlier run\r\n", 13, &written, nullptr);
  ::CloseHandle(old);

  Append("next run\n");
  EXPECT_EQ(ReadFileBytes(kFile), "earlier run\r\nnext run\r\n");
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

TEST(FileAppend, FollowsTheCurrentDirectory) {
  ScratchDirectory outer("cwd");
  ::CreateDirectoryA("inner", nullptr);
  Append("outer\n");
  ::SetCurrentDirectoryA("inner");
  Append("inner\n");
  ::SetCurrentDirectoryA(outer.path().c_str());
  EXPECT_EQ(ReadFileBytes(kFile), "outer\r\n");
  EXPECT_EQ(ReadFileBytes("inner\\trace.txt"), "inner\r\n");
}

// Threads append at once, short texts and long ones (longer than a C runtime
// buffer, so a writer that flushes in pieces would be caught); every text
// must come out whole, once, in text mode.
TEST(FileAppend, ConcurrentAppendsLandWholeAndApart) {
  ScratchDirectory dir("concurrent");
  constexpr int kThreads = 8;
  constexpr int kTextsPerThread = 60;
  auto textOf = [](int thread, int i) {
    const size_t padding = (i % 3 == 0) ? 5000 : static_cast<size_t>(i * 7 % 90);
    return "T" + std::to_string(thread) + " #" + std::to_string(i) + " " +
           std::string(padding, static_cast<char>('a' + thread)) + "\n";
  };
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kTextsPerThread; ++i) Append(textOf(t, i));
    });
  }
  for (auto& w : writers) w.join();

  std::map<std::string, int> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kTextsPerThread; ++i) ++expected[TextMode(textOf(t, i))];
  std::map<std::string, int> found;
  const std::string bytes = ReadFileBytes(kFile);
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "file ends inside a text";
    ++found[bytes.substr(start, end + 2 - start)];
    start = end + 2;
  }
  size_t foundCount = 0;
  for (const auto& entry : found) foundCount += entry.second;
  EXPECT_TRUE(found == expected) << "texts were mixed, lost or doubled: " << foundCount << " texts in "
                                 << bytes.size() << " bytes";
}

}  // namespace
