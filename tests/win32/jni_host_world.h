// The world of one host test: a scratch current directory (where the bridge
// writes its trace file and where the loader finds the controller library
// files copied in for the test), the simulator's scenario file and its
// observation log, and the capture of standard output.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "test_support.h"

namespace host_world {

enum class Library { kIr, kIr2, kIrNoEntry, kIr2NoEntry };

class World {
 public:
  // Copies the library files into a fresh current directory; an empty
  // scenario leaves the simulator at its defaults.
  explicit World(std::initializer_list<Library> libraries, const std::string& scenario = "");
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::string Trace() const;                  // bytes of quorvanejnidebug.txt
  std::vector<std::string> SimLog() const;    // observation log lines, line ends removed
  // Waits at most 10 s until the log holds `count` lines with `part`.
  bool AwaitSimLogLines(const std::string& part, size_t count) const;
  void RemoveLibraryFile(Library library) const;
  const std::string& Directory() const { return dir_.path(); }

 private:
  win32_test::ScratchDirectory dir_;
};

// Standard output of the process (the bridge's prints and stream line go
// there) into a file while it lives, in the text mode a Windows console
// program has: "\n" arrives as CR LF. Finish() ends the capture and returns
// the bytes; when the test has failed by then, they are shown as well.
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  std::string Finish();

 private:
  std::string path_;
  int savedStdout_ = -1;
};

// "\n" as CR LF, as text mode stores it.
std::string TextMode(const std::string& text);

}  // namespace host_world
