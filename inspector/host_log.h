// The inspector is the plug-in's host, so it receives the plug-in's HiLog calls itself
// (it defines and exports HiLogPrintDict) and shows those the chosen level admits.
#pragma once

namespace inspector {

// The lowest gHalLogLevel that admits a message of HiLog `level` (6 ERROR 1, 5 WARN 2,
// 4 INFO 3, DEBUG 4).
int GateOfLevel(int level);

// Messages whose gate is above `level` are dropped, also those sent while the plug-in
// loads, before its own gHalLogLevel can be set. Default 0: nothing is shown.
void SetHostLogLevel(int level);

}  // namespace inspector
