// quorvanetrace: reads a trace file of the bridge (quorvanejnidebug.txt) and
// reports, run by run, how initialisation went, the libraries and their
// versions, calls and events that never returned, refusals, undelivered
// events and the last lines; with --json the same for tools.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trace_analysis.h"
#include "trace_output.h"

namespace {

// A full report exits with this code even when the trace itself shows failed runs: the code speaks
// of reading and writing, not of what was found.
constexpr int kExitOk = 0;
constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: quorvanetrace [--json] [--tail N] [--longest N] FILE\n"
               "       quorvanetrace --version\n"
               "Reads a trace file of the quorvanejni bridge (quorvanejnidebug.txt), plain or\n"
               "detailed, with LF or CR LF line ends, and reports per run (one quorvaneInit and\n"
               "what follows it): how initialisation went and why, the libraries and their\n"
               "versions, commands still inside a library, events whose library thread is still\n"
               "held, refusals, undelivered events, the last lines; in the detailed form also\n"
               "how long calls took and which overlapped.\n"
               "  --json       one JSON object instead of the text\n"
               "  --tail N     last lines kept per run (default 5)\n"
               "  --longest N  longest calls and event waits shown per run (default 5)\n"
               "Exits with 1 when the file cannot be read, 2 for a bad command line.\n");
}

// The end pointer catches empty text and trailing characters such as 12x. Too large a number comes
// back from strtoul as its maximum and -1 wraps to a huge value, so the upper bound refuses both.
// `out` is written only on success, so a refused number leaves the default in place.
bool ReadCount(const char* text, size_t& out) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value > 1000) return false;
  out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  trace::ReadOptions options;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return kExitOk;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("quorvanetrace %s\n", QV_TOOL_VERSION);
      return kExitOk;
    }
    if (std::strcmp(arg, "--json") == 0) {
      json = true;
    } else if (std::strcmp(arg, "--tail") == 0 || std::strcmp(arg, "--longest") == 0) {
      // Both names begin with two dashes, so the third character tells them apart: t for --tail, l
      // for --longest. Another option added to this branch needs its own test here.
      size_t& count = arg[2] == 't' ? options.tailLines : options.longestShown;
      // The bound is tested first, so argv is not read past its last argument. The increment also
      // consumes the number, which keeps the loop from taking it for the file name.
      if (i + 1 == argc || !ReadCount(argv[++i], count)) {
        std::fprintf(stderr, "quorvanetrace: %s takes a number from 0 to 1000\n", arg);
        return kExitUsage;
      }
    } else if (arg[0] == '-' && arg[1] != '\0') {
      std::fprintf(stderr, "quorvanetrace: unknown option %s\n", arg);
      PrintUsage(stderr);
      return kExitUsage;
    } else if (path == nullptr) {
      // A lone - also gets here, because the option test wants a second character. It is then
      // opened as a file of that name.
      path = arg;
    } else {
      std::fprintf(stderr, "quorvanetrace: one file at a time\n");
      return kExitUsage;
    }
  }
  if (path == nullptr) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  trace::TraceReport report;
  std::string error;
  // The whole file is read before anything is printed, so a read error leaves standard output
  // empty.
  if (!trace::ReadTraceFile(path, options, report, error)) {
    std::fprintf(stderr, "quorvanetrace: %s: %s\n", path, error.c_str());
    return kExitUnreadable;
  }
  if (json) {
    trace::WriteJson(report, stdout);
  } else {
    trace::WriteText(report, stdout);
  }
  // Output still in the buffer may fail only now, for example on a full disk. That too ends with
  // 1, so a script does not take a truncated report for a whole one.
  return std::fflush(stdout) == 0 ? kExitOk : kExitUnreadable;
}
