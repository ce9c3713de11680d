// The inspector's plug-in loader against plug-ins that do not survive their own load:
// each is one line of error, and the inspector goes on to load a good one.
#include "inspector/plugin_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace inspector {

const char kBuiltWithPluginBuildId[] = "";  // the inspector's generated one is not linked here

namespace {

TEST(PluginLoader, APluginThatDiesWhileLoadingIsAnError) {
  const struct {
    const char* what;
    const char* path;
    const char* error;
  } cases[] = {
      {"abort in its constructor", PLUGIN_FAULT_1, "the plug-in crashed while loading: signal 6 (Aborted)"},
      {"SIGSEGV in GetSpec", PLUGIN_FAULT_2, "the plug-in crashed in GetSpec: signal 11 (Segmentation fault)"},
      {"exit(3) in GetParam", PLUGIN_FAULT_3, "the plug-in ended the process in GetParam (exit status 3)"},
      {"not a plug-in", PLATFORM_PATH, "not a camera-module plug-in: symbol GetSpec not found"},
      {"no file", "/nonexistent/plugin.so", "cannot load plug-in: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin plugin;
    std::string error;
    EXPECT_FALSE(LoadPlugin(c.path, 0, plugin, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(plugin.handle, nullptr);  // the failing plug-in never entered this process
  }
  Plugin plugin;
  std::string error;
  ASSERT_TRUE(LoadPlugin(CAM_PLUGIN_PATH, 0, plugin, error)) << error;
  EXPECT_NE(plugin.handle, nullptr);
  EXPECT_TRUE(plugin.spec);
  EXPECT_TRUE(plugin.param);
  EXPECT_NE(plugin.logLevel, nullptr);
}

TEST(PluginLoader, ProbeAloneLeavesTheProcessUntouched) {
  std::string error;
  EXPECT_TRUE(ProbePlugin(CAM_PLUGIN_PATH, error)) << error;
  EXPECT_FALSE(ProbePlugin(PLUGIN_FAULT_2, error));
  EXPECT_EQ(error, "the plug-in crashed in GetSpec: signal 11 (Segmentation fault)");
}

}  // namespace
}  // namespace inspector
