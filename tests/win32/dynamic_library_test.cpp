// What only the Windows loader does (the contract's own cases are in
// tests/platform): a bare name is found through the search order, here the
// current folder, the way the bridge finds the controller libraries.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"

namespace {

using AnswerFn = int (*)();

constexpr char kTestModule[] = "qv_test_module.dll";

struct CurrentDirectory {
  explicit CurrentDirectory(const char* dir) {
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    previous_ = previous;
    ::SetCurrentDirectoryA(dir);
  }
  ~CurrentDirectory() { ::SetCurrentDirectoryA(previous_.c_str()); }
  std::string previous_;
};

TEST(DynamicLibrary, BareNameIsFoundThroughTheCurrentDirectory) {
  // The module's folder holds nothing else and is on no other search path.
  CurrentDirectory cwd(QV_TEST_MODULE_DIR);
  platform::ModuleHandle module = platform::LoadDynamicLibrary(kTestModule);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<AnswerFn>(platform::FindLibrarySymbol(module, "QvTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  platform::FreeDynamicLibrary(module);
}

}  // namespace
