// Run-time loading (platform/dynamic_library.h), the same cases on every
// platform, with a module of our own (test_module.cpp). Windows' search
// through the current folder: tests/win32.
#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "support.h"

namespace {

using AnswerFn = int (*)();

int Answer(platform::ModuleHandle module) {
  auto answer = reinterpret_cast<AnswerFn>(platform::FindLibrarySymbol(module, "QvTestModuleAnswer"));
  return answer != nullptr ? answer() : -1;
}

TEST(DynamicLibrary, LoadedByItsPathItsExportsResolve) {
  platform::ModuleHandle module = platform::LoadDynamicLibrary(QV_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Answer(module), 42);
  EXPECT_EQ(platform::FindLibrarySymbol(module, "ProcessLibCommandIR"), nullptr) << "not exported";
  platform::FreeDynamicLibrary(module);
}

// The OS's own look-up given no module would find what the program exports;
// ours finds nothing, whatever is loaded.
TEST(DynamicLibrary, ANullModuleFindsNothing) {
  ASSERT_TRUE(platform_test::FoundWithoutAModule(platform_test::kProgramSymbol));
  platform::ModuleHandle module = platform::LoadDynamicLibrary(QV_TEST_MODULE);
  ASSERT_NE(module, nullptr);
  for (const char* name : {platform_test::kProgramSymbol, "QvTestModuleAnswer"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::FindLibrarySymbol(nullptr, name), nullptr);
  }
  platform::FreeDynamicLibrary(module);
}

// A module's own thread may outlive every reference to it: its code stays
// mapped, and a later load hands back the same module.
TEST(DynamicLibrary, AModuleStaysMappedAfterItsLastFreeAndLoadsAgainAsItself) {
  ASSERT_FALSE(platform_test::TestModuleIsLoaded());
  platform::ModuleHandle first = platform::LoadDynamicLibrary(QV_TEST_MODULE);
  platform::ModuleHandle second = platform::LoadDynamicLibrary(QV_TEST_MODULE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  auto answer = reinterpret_cast<AnswerFn>(platform::FindLibrarySymbol(first, "QvTestModuleAnswer"));
  ASSERT_NE(answer, nullptr);

  platform::FreeDynamicLibrary(first);
  platform::FreeDynamicLibrary(second);
  EXPECT_TRUE(platform_test::TestModuleIsLoaded());
  EXPECT_EQ(answer(), 42) << "its code is still there";
  platform::ModuleHandle again = platform::LoadDynamicLibrary(QV_TEST_MODULE);
  EXPECT_EQ(again, first);
  platform::FreeDynamicLibrary(again);
}

TEST(DynamicLibrary, MissingOrUnloadableFilesGiveNull) {
  platform_test::ScratchDirectory dir("dynlib");
  platform_test::WriteBytes(dir.File("not_a_library.bin"), "plain text\n");
  for (const std::string& name : {std::string("qv_no_such_library"), dir.File("qv_no_such_library.bin"),
                                  dir.File("not_a_library.bin")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::LoadDynamicLibrary(name.c_str()), nullptr);
  }
  platform::FreeDynamicLibrary(nullptr);  // nothing to release: no effect
}

}  // namespace
