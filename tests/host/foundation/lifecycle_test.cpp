// Load and unload as the host sees them. Every case runs in a child that loads the
// plug-in for the first time; the parent of this program never loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "hal/plugin.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"
#include "tests/support/plugin_loader.h"

using testsupport::CapturedLogs;
using testsupport::ClearLogs;
using testsupport::RunInChild;

namespace {

// A failed dlopen is recorded with EXPECT, which does not stop the caller, so null can come back
// and callers assert on the handle before using it. The dynamic linker counts references: a second
// Load in one process adds one to the same library.
void* Load() {
  // RTLD_NOW resolves every symbol here, so an unresolved one fails the load and not a later call.
  // RTLD_LOCAL keeps the names out of the global scope, hence dlsym on the handle.
  void* handle = dlopen(testsupport::PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  return handle;
}

TEST(Lifecycle, LoadConstructsTheModuleAndLogsIt) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    // Cleared before the load, because the line under test is written during dlopen itself.
    ClearLogs();
    void* handle = Load();
    ASSERT_NE(handle, nullptr);
    const auto logs = CapturedLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, 3);
    EXPECT_EQ(logs[0].tag, "K418QMZSpec");
    EXPECT_EQ(logs[0].domain, 0xD002BA0u) << "first message of its tag since load";
    EXPECT_EQ(logs[0].format, "T:%{public}u K418QMZSpec<141>: %{public}s");
    EXPECT_EQ(logs[0].text, "T:" + std::to_string(testsupport::CurrentTaskId()) + " K418QMZSpec<141>: K418QMZSpec");
    // Nothing has set the level in this child yet, so this reads the value the library starts
    // with.
    EXPECT_EQ(*static_cast<int*>(dlsym(handle, "gHalLogLevel")), 4);
  }));
}

TEST(Lifecycle, UnloadDestroysAnObjectTheHostNoLongerHolds) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    void* handle = Load();
    ASSERT_NE(handle, nullptr);
    auto getSpec = reinterpret_cast<GetSpecFn>(dlsym(handle, "GetSpec"));
    {
      std::shared_ptr<HalCamera::ISensorSpec> spec;
      getSpec(spec);
      // One reference is spec, the other is the library's own handle. The closing brace drops the
      // first, which leaves dlclose to release the last.
      EXPECT_EQ(spec.use_count(), 2);
    }
    ClearLogs();
    ASSERT_EQ(dlclose(handle), 0);
    const auto logs = CapturedLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, 3);
    EXPECT_EQ(logs[0].format, "T:%{public}u ~K418QMZSpec<150>: %{public}s");
    EXPECT_EQ(logs[0].text, "T:" + std::to_string(testsupport::CurrentTaskId()) + " ~K418QMZSpec<150>: ~K418QMZSpec");
    // RTLD_NOLOAD never loads; it returns a handle only if the library is still resident, so null
    // shows that it was really unmapped.
    EXPECT_EQ(dlopen(testsupport::PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library should be gone after its last dlclose";
  }));
}

TEST(Lifecycle, DestructionLineIsGatedAtLevelThree) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    void* handle = Load();
    ASSERT_NE(handle, nullptr);
    *static_cast<int*>(dlsym(handle, "gHalLogLevel")) = 3;
    // The destructor's line has record level 3 and needs a gate of 4, so lowering the gate to 3 is
    // just enough to silence it.
    ClearLogs();
    ASSERT_EQ(dlclose(handle), 0);
    EXPECT_TRUE(CapturedLogs().empty());
  }));
}

TEST(Lifecycle, AHostHandleKeepsTheObjectPastTheLibrarysRelease) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    void* first = Load();
    void* second = Load();  // the host keeps the library loaded while it holds a handle
    ASSERT_NE(first, nullptr);
    auto getSpec = reinterpret_cast<GetSpecFn>(dlsym(first, "GetSpec"));
    std::shared_ptr<HalCamera::ISensorSpec> spec;
    getSpec(spec);
    ClearLogs();
    // Two loads gave two references, so this close leaves one and no static destructor may run.
    ASSERT_EQ(dlclose(first), 0);
    EXPECT_TRUE(CapturedLogs().empty()) << "still loaded: nothing may be destroyed";
    EXPECT_EQ(spec->GetDesignOtpSize(), 0x7DFF);
    // The host must let go before the last dlclose, because the object's code lives in the
    // library.
    spec.reset();
    EXPECT_TRUE(CapturedLogs().empty()) << "the library's own handle still owns the object";
    ASSERT_EQ(dlclose(second), 0);
    EXPECT_EQ(CapturedLogs().size(), 1u);
  }));
}

}  // namespace
