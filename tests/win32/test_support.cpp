/*
 * Looks at files through the Win32 API, so contents arrive without any text mode translation.
 */
#include "test_support.h"

namespace win32_test {

std::string ReadFileBytes(const std::string& path) {
  // Sharing all three kinds of access lets the read succeed while a writer still has the file
  // open.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  ::CloseHandle(file);
  return bytes;
}

bool FileExists(const std::string& path) {
  // A directory has attributes too, so it also gives true.
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace win32_test
