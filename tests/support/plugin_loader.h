// Loads the built plug-in with dlopen, the way the camera host does, and keeps it
// loaded for the rest of the test program.
#pragma once

#include <memory>
#include <string>

#include "hal/plugin.h"

namespace testsupport {

struct Plugin {
  void* handle = nullptr;
  GetSpecFn getSpec = nullptr;
  GetParamFn getParam = nullptr;
  int* logLevel = nullptr;  // the plug-in's gHalLogLevel

  // Any exported symbol, by name; null when absent.
  template <typename T>
  T Symbol(const char* name) const {
    return reinterpret_cast<T>(RawSymbol(name));
  }
  void* RawSymbol(const char* name) const;
};

// The path of the plug-in this test program was built with.
std::string PluginPath();

// dlopen(PluginPath(), RTLD_NOW | RTLD_LOCAL) on first use; aborts the test program
// with a message when the library or one of its factories cannot be found.
const Plugin& LoadedPlugin();

std::shared_ptr<HalCamera::ISensorSpec> Spec();
std::shared_ptr<HalCamera::IImagingParam> Param();

// Sets the plug-in's gHalLogLevel for the lifetime of the guard, then restores it.
class ScopedLogLevel {
 public:
  explicit ScopedLogLevel(int level);
  ~ScopedLogLevel();
  ScopedLogLevel(const ScopedLogLevel&) = delete;
  ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

 private:
  int saved_;
};

}  // namespace testsupport
