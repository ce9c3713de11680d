// The inspector's exit statuses, as --help and the README document them.
#pragma once

namespace inspector {

inline constexpr int kExitOk = 0;
inline constexpr int kExitPluginFailed = 1;    // the plug-in failed while inspecting an image
inline constexpr int kExitBadInput = 2;        // bad usage, an unusable file or plug-in
inline constexpr int kExitCheckFailed = 3;     // --check: all inspected, some image failed its checksum or the golden
inline constexpr int kExitOutputFailed = 4;    // an output could not be written (full disk, closed stdout)
inline constexpr int kExitOutOfResources = 5;  // the inspector ran out of descriptors, processes or memory
// Ended by SIGINT or SIGTERM: 128 + the signal, as a shell reports it (130, 143).

}  // namespace inspector
