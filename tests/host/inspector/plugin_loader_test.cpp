// The inspector's plug-in loader against plug-ins that do not survive their own load or
// never finish it: each is one line of error (a hang within the time limit), and the
// inspector goes on to load a good one.
#include "inspector/host/plugin_loader.h"

#include <gtest/gtest.h>

#include <string>

// A sanitizer catches the SIGSEGV itself, reports it and ends the process with its own
// exit status, or with abort() under abort_on_error=1 (the asan test preset's): the
// loader then sees an exit or an abort in GetSpec, which is as good an answer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LOADER_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LOADER_TEST_SANITIZER 1
#endif
#endif
#ifdef LOADER_TEST_SANITIZER
#define SEGV_IN_GETSPEC "the plug-in ended the process in GetSpec (exit status "
#else
#define SEGV_IN_GETSPEC "the plug-in crashed in GetSpec: signal 11 (Segmentation fault)"
#endif

namespace inspector {

const char kBuiltWithPluginBuildId[] = "";  // the inspector's generated one is not linked here

namespace {

// Under a sanitizer only the start of the SIGSEGV message is known.
bool Matches(const std::string& error, const std::string& expected) {
  if (expected != SEGV_IN_GETSPEC) {
    return error == expected;
  }
#ifdef LOADER_TEST_SANITIZER
  if (error == "the plug-in crashed in GetSpec: signal 6 (Aborted)") {
    return true;
  }
#endif
  return error.rfind(expected, 0) == 0;
}

// Time enough for a sanitizer's report of a crash on a busy machine; a hang is stopped
// after half a second.
constexpr int kAmple = 60000;
constexpr int kShort = 500;

TEST(PluginLoader, APluginThatDiesWhileLoadingIsAnError) {
  const struct {
    const char* what;
    const char* path;
    int timeoutMs;
    const char* error;
  } cases[] = {
      {"abort in its constructor", PLUGIN_FAULT_1, kAmple, "the plug-in crashed while loading: signal 6 (Aborted)"},
      {"SIGSEGV in GetSpec", PLUGIN_FAULT_2, kAmple, SEGV_IN_GETSPEC},
      {"exit(3) in GetParam", PLUGIN_FAULT_3, kAmple, "the plug-in ended the process in GetParam (exit status 3)"},
      {"a hang in its constructor", PLUGIN_FAULT_4, kShort,
       "the plug-in took longer than 0.5 s while loading and was stopped"},
      {"a hang in GetSpec", PLUGIN_FAULT_5, kShort, "the plug-in took longer than 0.5 s in GetSpec and was stopped"},
      {"not a plug-in", PLATFORM_PATH, kAmple, "not a camera-module plug-in: symbol GetSpec not found"},
      {"no file", "/nonexistent/plugin.so", kAmple, "cannot load plug-in: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin plugin;
    std::string error;
    EXPECT_FALSE(LoadPlugin(c.path, 0, c.timeoutMs, plugin, error));
    EXPECT_TRUE(Matches(error, c.error)) << error;
    EXPECT_EQ(plugin.handle, nullptr);  // the failing plug-in never entered this process
  }
  Plugin plugin;
  std::string error;
  ASSERT_TRUE(LoadPlugin(CAM_PLUGIN_PATH, 0, kAmple, plugin, error)) << error;
  EXPECT_NE(plugin.handle, nullptr);
  EXPECT_TRUE(plugin.sensor);
  EXPECT_TRUE(plugin.param);
  EXPECT_NE(plugin.logLevel, nullptr);
}

TEST(PluginLoader, ProbeAloneLeavesTheProcessUntouched) {
  std::string error;
  EXPECT_TRUE(ProbePlugin(CAM_PLUGIN_PATH, 0, error)) << error;
  EXPECT_FALSE(ProbePlugin(PLUGIN_FAULT_2, 0, error));
  EXPECT_TRUE(Matches(error, SEGV_IN_GETSPEC)) << error;
}

}  // namespace
}  // namespace inspector
