// A time limit on a plug-in call made in the inspector's own process (the load after
// its trial in a child, the exit-time destruction), which no parent can stop.
#pragma once

#include <string>

namespace inspector {

// Past `timeoutMs` (0: no limit), writes `line` to stderr and ends the process with
// `status` (_exit: nothing more of the plug-in runs). One at a time: a second replaces
// the first.
void ArmWatchdog(int timeoutMs, std::string line, int status);
void DisarmWatchdog();

// Armed for its scope.
class Watchdog {
 public:
  Watchdog(int timeoutMs, std::string line, int status) { ArmWatchdog(timeoutMs, std::move(line), status); }
  ~Watchdog() { DisarmWatchdog(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};

}  // namespace inspector
