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
// crashes, ends the process or hangs (past `timeoutMs`, 0: no limit) while it loads or
// in GetSpec/GetParam is an `error` here and not the end of the inspector.
// Returns false with a one-line `error` (without the file name) on failure;
// `outOfResources` (if given) says whether the inspector itself ran out of
// descriptors, processes or memory for the trial, which says nothing of the plug-in.
bool LoadPlugin(const std::string& path, int logLevel, int timeoutMs, Plugin& plugin, std::string& error,
                bool* outOfResources = nullptr);

// The trial load alone: a forked child does what LoadPlugin does (its stdout and stderr
// go to /dev/null, its HiLog lines are dropped) and reports how far it got, within
// `timeoutMs` (0: no limit). Returns false with a one-line `error` when the load would
// fail, e.g. "the plug-in crashed in GetSpec: signal 11 (Segmentation fault)", "the
// plug-in ended the process while loading (exit status 3)" or "the plug-in took longer
// than 10 s in GetSpec and was stopped".
bool ProbePlugin(const std::string& path, int timeoutMs, std::string& error, bool* outOfResources = nullptr);

// The build-id of the plug-in this inspector was built with (generated at build time).
extern const char kBuiltWithPluginBuildId[];

}  // namespace inspector
