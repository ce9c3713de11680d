// Loads the plug-in the way the camera host does: dlopen with RTLD_NOW, then the two
// factories and the log-level variable by their plain names.
#pragma once

#include <memory>
#include <string>

#include "hal/plugin.h"

namespace inspector {

struct Plugin {
  std::string path;  // as opened
  void* handle = nullptr;
  int* logLevel = nullptr;  // the plug-in's gHalLogLevel
  std::string buildId;      // its GNU build-id in hex, empty if it has none
  std::shared_ptr<HalCamera::ISensorSpec> sensor;
  std::shared_ptr<HalCamera::IImagingParam> param;
};

// The library beside the executable, else ../lib/ for an installed layout.
// Returns the first that exists; `tried` lists every candidate.
std::string DefaultPluginPath(std::string& tried);

// Opens `path` and resolves GetSpec, GetParam and gHalLogLevel, then sets the log
// level. The plug-in logs from its constructor while it loads, before any level can
// be set; the inspector's own HiLogPrintDict shows those only if `logLevel` admits them.
// The load is tried first in a child process (ProbePlugin), so that a plug-in that
// crashes or ends the process while it loads or in GetSpec/GetParam is an `error` here
// and not the end of the inspector.
// Returns false with a one-line `error` (without the file name) on failure.
bool LoadPlugin(const std::string& path, int logLevel, Plugin& plugin, std::string& error);

// The trial load alone: a forked child does what LoadPlugin does (its stdout and stderr
// go to /dev/null, its HiLog lines are dropped) and reports how far it got. Returns
// false with a one-line `error` when the load would fail, e.g. "the plug-in crashed in
// GetSpec: signal 11 (Segmentation fault)" or "the plug-in ended the process while
// loading (exit status 3)".
bool ProbePlugin(const std::string& path, std::string& error);

// The build-id of the plug-in this inspector was built with (generated at build time).
extern const char kBuiltWithPluginBuildId[];

}  // namespace inspector
