// The Windows loader layer: LoadLibraryA / GetProcAddress / FreeLibrary.
#include <windows.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "test_support.h"

namespace {

using AnswerFn = int (*)();

// The test module is built into a directory of its own, so that a bare name
// is found only through the search order (here: the current directory), the
// way the bridge finds the controller libraries.
std::string TestModuleDirectory() { return win32_test::ProgramDirectory() + "module"; }
constexpr char kTestModule[] = "qv_test_module.dll";

struct CurrentDirectory {
  explicit CurrentDirectory(const std::string& dir) {
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    previous_ = previous;
    ::SetCurrentDirectoryA(dir.c_str());
  }
  ~CurrentDirectory() { ::SetCurrentDirectoryA(previous_.c_str()); }
  std::string previous_;
};

TEST(DynamicLibrary, BareNameIsFoundThroughTheCurrentDirectoryAndExportsResolve) {
  CurrentDirectory cwd(TestModuleDirectory());
  platform::ModuleHandle module = platform::LoadDynamicLibrary(kTestModule);
  ASSERT_NE(module, nullptr);

  auto answer = reinterpret_cast<AnswerFn>(platform::FindLibrarySymbol(module, "QvTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(platform::FindLibrarySymbol(module, "ProcessLibCommandIR"), nullptr);
  // A null module must not fall back to searching the program itself.
  EXPECT_EQ(platform::FindLibrarySymbol(nullptr, "QvTestModuleAnswer"), nullptr);

  platform::FreeDynamicLibrary(module);
  EXPECT_EQ(::GetModuleHandleA(kTestModule), nullptr);
}

TEST(DynamicLibrary, EachLoadIsOneReferenceAndEachFreeDropsOne) {
  CurrentDirectory cwd(TestModuleDirectory());
  platform::ModuleHandle first = platform::LoadDynamicLibrary(kTestModule);
  platform::ModuleHandle second = platform::LoadDynamicLibrary(kTestModule);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);

  platform::FreeDynamicLibrary(first);
  EXPECT_NE(::GetModuleHandleA(kTestModule), nullptr) << "one reference is still held";
  platform::FreeDynamicLibrary(second);
  EXPECT_EQ(::GetModuleHandleA(kTestModule), nullptr);
}

TEST(DynamicLibrary, MissingOrUnloadableFilesGiveNull) {
  win32_test::ScratchDirectory dir("dynlib");
  // A file that exists but is no library for this process.
  HANDLE text = ::CreateFileA("not_a_library.dll", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(text, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(text, "plain text\r\n", 12, &written, nullptr);
  ::CloseHandle(text);

  for (const char* name : {"qv_no_such_library.dll", "not_a_library.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::LoadDynamicLibrary(name), nullptr);
  }
  platform::FreeDynamicLibrary(nullptr);  // nothing to release: no effect
}

}  // namespace
