// The inspector's exit statuses, as --help and the README document them.
#pragma once

namespace inspector {

inline constexpr int kExitOk = 0;
inline constexpr int kExitPluginFailed = 1;  // the plug-in failed while inspecting an image
inline constexpr int kExitBadInput = 2;      // bad usage, an unusable file or plug-in

}  // namespace inspector
