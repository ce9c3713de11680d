// --version: the program's version and its build's identity, then the identity of the
// plug-in it loads.
#pragma once

#include "inspector/host/plugin_loader.h"

namespace cam {
// Generated at build time (cmake/build_identity.cmake).
extern const char kVersion[];
extern const char kSourceRevision[];
}  // namespace cam

namespace inspector {

// "k418qmz-inspect VERSION" (the first line, as GNU programs begin), the source
// revision and the build-id of the plug-in built with this inspector; flushed, so they
// come before any message about the load. False if standard output cannot be written.
bool WriteBuildIdentity();

// The loaded plug-in: its path, its build-id (and whether it is the one built with this
// inspector) and its runtime's version. False if standard output cannot be written.
bool WritePluginIdentity(const Plugin& plugin);

}  // namespace inspector
