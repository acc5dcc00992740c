// The append of platform/file_append.h, the same cases on every platform;
// the bytes of a line end come from support.h. Windows' text mode in detail
// and its sharing: tests/win32; what others can plant in the folder (POSIX):
// tests/hardening.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_append.h"
#include "support.h"

namespace {

using platform_test::ReadBytes;
using platform_test::ScratchDirectory;
using platform_test::Stored;

constexpr char kFile[] = "trace.txt";

// kFile is a relative name, so a call writes to the folder that is current at that moment; the
// cases steer the append by changing that folder.
void Append(const std::string& text) { platform::AppendToTextFile(kFile, text.c_str(), text.size()); }

TEST(FileAppend, StoresEachTextVerbatimOneAfterAnother) {
  // 3000 + 1 + 3000 + 2 = 6004 bytes before conversion, with one line end in the middle and two in
  // a row at the end.
  const std::string longText = std::string(3000, 'x') + "\n" + std::string(3000, 'y') + "\n\n";
  const struct {
    const char* what;
    std::vector<std::string> texts;
  } cases[] = {
      {"one line", {"a line\n"}},
      {"texts without line ends run on", {"a text without a line end", "and the next one after it\n"}},
      {"lines one after another", {"first\n", "\n", "third\n"}},
      {"per-cent signs are plain bytes", {"100% %d %s %n\n"}},
      {"text longer than any stack buffer", {longText}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case: the file starts out missing, so the comparison below sees this
    // case's texts alone.
    ScratchDirectory dir("append");
    std::string expected;
    for (const std::string& text : c.texts) {
      Append(text);
      // Converting text by text gives the same bytes as converting the joined text, because Stored
      // looks at one character at a time.
      expected += Stored(text);
    }
    EXPECT_EQ(ReadBytes(kFile), expected);
  }
}

TEST(FileAppend, EmptyTextCreatesTheFileAndAddsNothing) {
  ScratchDirectory dir("empty");
  Append("");
  // Checked apart from the content, because ReadBytes gives an empty string for a missing file
  // too.
  EXPECT_TRUE(std::filesystem::exists(kFile));
  EXPECT_EQ(ReadBytes(kFile), "");
}

TEST(FileAppend, ExtendsAFileLeftFromEarlierRuns) {
  ScratchDirectory dir("extend");
  // WriteBytes converts nothing, so Stored is needed to leave the bytes that an earlier append
  // would have left.
  platform_test::WriteBytes(kFile, Stored("earlier run\n"));
  Append("next run\n");
  EXPECT_EQ(ReadBytes(kFile), Stored("earlier run\nnext run\n"));
}

TEST(FileAppend, FollowsTheCurrentDirectory) {
  ScratchDirectory outer("cwd");
  std::filesystem::create_directory("inner");
  Append("outer\n");
  std::filesystem::current_path("inner");
  Append("inner\n");
  // Back to the outer folder first: kFile would otherwise name inner/trace.txt in the next line.
  std::filesystem::current_path(outer.path());
  EXPECT_EQ(ReadBytes(kFile), Stored("outer\n"));
  EXPECT_EQ(ReadBytes(outer.File("inner/trace.txt")), Stored("inner\n"));
}

// Threads append at once, short texts and long ones (longer than a C runtime
// buffer, so a writer that flushes in pieces would be caught); every text
// must come out whole, once.
TEST(FileAppend, ConcurrentAppendsLandWholeAndApart) {
  ScratchDirectory dir("concurrent");
  constexpr int kThreads = 8;
  constexpr int kTextsPerThread = 60;
  auto textOf = [](int thread, int i) {
    // Every third text is long: i = 0, 3, 6 get 5000 letters. The others get i * 7 % 90, such as 7
    // for i = 1 and 1 for i = 13 (91 % 90).
    const size_t padding = (i % 3 == 0) ? 5000 : static_cast<size_t>(i * 7 % 90);
    // Thread number and index make each text unique, and the letter tells the threads apart ('a'
    // for 0, 'h' for 7), so a foreign piece inside a text gives a key that is not expected.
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
  // 8 * 60 = 480 different keys, each with count 1.
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kTextsPerThread; ++i) ++expected[Stored(textOf(t, i))];
  std::map<std::string, int> found;
  const std::string lineEnd = platform_test::kStoredLineEnd;
  const std::string bytes = ReadBytes(kFile);
  // Cuts behind each line end and keeps it in the piece. textOf puts a line end only at the end of
  // a text, so a whole text is exactly one piece.
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find(lineEnd, start);
    ASSERT_NE(end, std::string::npos) << "file ends inside a text";
    ++found[bytes.substr(start, end + lineEnd.size() - start)];
    start = end + lineEnd.size();
  }
  size_t foundCount = 0;
  for (const auto& entry : found) foundCount += entry.second;
  // The maps ignore the order in which threads got their turn; a doubled text shows as count 2, a
  // lost one as a missing key.
  EXPECT_TRUE(found == expected) << "texts were mixed, lost or doubled: " << foundCount << " texts in "
                                 << bytes.size() << " bytes";
}

}  // namespace
