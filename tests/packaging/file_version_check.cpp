// Checks the VERSIONINFO resource of each file as Windows reads it: the fixed
// file and product versions and the FileVersion and ProductVersion texts
// carry the project's version, the product is quorvanejni, and the company
// and the copyright are named.
//   file_version_check VERSION FILE...
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// A text of the resource's string table (US English, Unicode); null when absent.
const char* StringValue(std::vector<char>& info, const char* name) {
  const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
  char* text = nullptr;
  UINT length = 0;
  return ::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) && length > 0 ? text
                                                                                                            : nullptr;
}

bool Check(const char* file, const std::string& version) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(file, &ignored);
  std::vector<char> info(size);
  if (size == 0 || !::GetFileVersionInfoA(file, 0, size, info.data())) {
    std::printf("%s: no version resource (error %lu)\n", file, ::GetLastError());
    return false;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
    std::printf("%s: no fixed version\n", file);
    return false;
  }
  // The project's version "major.minor" is major.minor.0.0.
  unsigned major = 0, minor = 0, patch = 0, tweak = 0;
  std::sscanf(version.c_str(), "%u.%u.%u.%u", &major, &minor, &patch, &tweak);
  const DWORD ms = MAKELONG(minor, major), ls = MAKELONG(tweak, patch);
  bool ok = true;
  if (fixed->dwFileVersionMS != ms || fixed->dwFileVersionLS != ls || fixed->dwProductVersionMS != ms ||
      fixed->dwProductVersionLS != ls) {
    std::printf("%s: fixed versions %08lx.%08lx / %08lx.%08lx, expected %08lx.%08lx\n", file, fixed->dwFileVersionMS,
                fixed->dwFileVersionLS, fixed->dwProductVersionMS, fixed->dwProductVersionLS, ms, ls);
    ok = false;
  }
  // Exact texts, then texts that must only be there.
  const std::pair<const char*, std::string> expected[] = {
      {"FileVersion", version}, {"ProductVersion", version}, {"ProductName", "quorvanejni"},
      {"CompanyName", ""},      {"LegalCopyright", ""},
  };
  for (const auto& [name, wanted] : expected) {
    const char* text = StringValue(info, name);
    if (text == nullptr || text[0] == '\0' || (!wanted.empty() && wanted != text)) {
      std::printf("%s: %s is \"%s\"%s%s\n", file, name, text ? text : "(none)", wanted.empty() ? "" : ", expected ",
                  wanted.c_str());
      ok = false;
    }
  }
  if (ok) std::printf("%s: version %s\n", file, version.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: file_version_check VERSION FILE...\n");
    return 2;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) ok = Check(argv[i], argv[1]) && ok;
  return ok ? 0 : 1;
}
