// The inspector is the plug-in's host, so it receives the plug-in's HiLog calls itself
// (it defines and exports HiLogPrintDict) and shows those the chosen level admits.
#pragma once

namespace inspector {

// Messages whose gate (hal::log::GateOfHiLogLevel, the plug-in's own) is above `level` are dropped, also those sent
// while the plug-in loads, before its own gHalLogLevel can be set. Default 0: nothing is shown.
void SetHostLogLevel(int level);

}  // namespace inspector
