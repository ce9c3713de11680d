/*
 * Opens the plug-in once, caches its two factories and the address of its log level, and serves
 * object requests and level changes from that cache.
 */
#include "tests/support/plugin_loader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

namespace testsupport {

void* Plugin::RawSymbol(const char* name) const {
  return dlsym(handle, name);
}

std::string PluginPath() {
#ifdef CAM_PLUGIN_PATH
  return CAM_PLUGIN_PATH;
#else
  return "cam.TOV.k418qmz.so";
#endif
}

const Plugin& LoadedPlugin() {
  // Initialised once, on the first call; the handle is never closed here, so the cached pointers
  // stay valid.
  static const Plugin plugin = [] {
    Plugin p;
    p.handle = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (p.handle == nullptr) {
      fprintf(stderr, "cannot load %s: %s\n", PluginPath().c_str(), dlerror());
      abort();
    }
    p.getSpec = p.Symbol<GetSpecFn>("GetSpec");
    p.getParam = p.Symbol<GetParamFn>("GetParam");
    p.logLevel = p.Symbol<int*>("gHalLogLevel");
    // Checked here so that callers can use the three pointers without null tests.
    if (p.getSpec == nullptr || p.getParam == nullptr || p.logLevel == nullptr) {
      fprintf(stderr, "%s lacks GetSpec, GetParam or gHalLogLevel\n", PluginPath().c_str());
      abort();
    }
    return p;
  }();
  return plugin;
}

std::shared_ptr<HalCamera::ISensorSpec> Spec() {
  std::shared_ptr<HalCamera::ISensorSpec> spec;
  LoadedPlugin().getSpec(spec);
  return spec;
}

std::shared_ptr<HalCamera::IImagingParam> Param() {
  std::shared_ptr<HalCamera::IImagingParam> param;
  LoadedPlugin().getParam(param);
  return param;
}

// Guards nest if destroyed in reverse order: with level 1 set, an inner guard for 3 saves 1 and
// puts it back.
ScopedLogLevel::ScopedLogLevel(int level) : saved_(*LoadedPlugin().logLevel) {
  __atomic_store_n(LoadedPlugin().logLevel, level, __ATOMIC_RELEASE);
}

ScopedLogLevel::~ScopedLogLevel() {
  __atomic_store_n(LoadedPlugin().logLevel, saved_, __ATOMIC_RELEASE);
}

}  // namespace testsupport
