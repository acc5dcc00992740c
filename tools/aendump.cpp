// aendump: prints the dump of every 268-byte event record in the given files
// (or standard input) exactly as the bridge prints it for a live event.
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "events/aen_dump.h"
#include "events/aen_record.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage: aendump [FILE...]\n"
               "       aendump --version\n"
               "Prints the dump of each %u-byte event record in FILE, one record after\n"
               "another, as the bridge prints it on standard output for a live event.\n"
               "With no FILE, or when FILE is -, reads standard input.\n"
               "Exits with 1 when a file cannot be read or ends in a partial record.\n",
               static_cast<unsigned>(QV_AEN_RECORD_SIZE));
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Dumps every whole record of `in`; false after a read error or a partial
// record, each reported on standard error under `name`.
bool DumpRecords(FILE* in, const char* name) {
  uint8_t record[QV_AEN_RECORD_SIZE];
  for (;;) {
    const size_t got = std::fread(record, 1, sizeof record, in);
    if (got == sizeof record) {
      AENCallBack(record);
      continue;
    }
    if (std::ferror(in)) {
      const int error = errno;
      std::fflush(stdout);
      std::fprintf(stderr, "aendump: %s: read failed: %s\n", name, std::strerror(error));
      return false;
    }
    if (got != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "aendump: %s: %u trailing bytes, not a whole %u-byte record\n", name,
                   static_cast<unsigned>(got), static_cast<unsigned>(QV_AEN_RECORD_SIZE));
      return false;
    }
    return true;
  }
}

bool DumpStandardInput() {
#ifdef _WIN32
  // Records are binary: no CR/LF translation, no end at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return DumpRecords(stdin, "standard input");
}

bool DumpFile(const char* path) {
  FileHandle file(std::fopen(path, "rb"));
  if (!file) {
    const int error = errno;
    std::fflush(stdout);
    std::fprintf(stderr, "aendump: %s: %s\n", path, std::strerror(error));
    return false;
  }
  return DumpRecords(file.get(), path);
}

}  // namespace

int main(int argc, char** argv) {
  int firstFile = 1;
  for (; firstFile < argc; ++firstFile) {
    const char* arg = argv[firstFile];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      PrintUsage(stdout);
      return kExitOk;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("aendump %s\n", QV_TOOL_VERSION);
      return kExitOk;
    }
    if (std::strcmp(arg, "--") == 0) {
      ++firstFile;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;  // a file name, or - for standard input
    std::fprintf(stderr, "aendump: unknown option %s\n", arg);
    PrintUsage(stderr);
    return kExitUsage;
  }

  bool allRead = true;
  if (firstFile == argc) {
    allRead = DumpStandardInput();
  } else {
    for (int i = firstFile; i < argc; ++i) {
      const bool read = std::strcmp(argv[i], "-") == 0 ? DumpStandardInput() : DumpFile(argv[i]);
      allRead = allRead && read;
    }
  }
  std::fflush(stdout);
  return allRead ? kExitOk : kExitBadInput;
}
