// The watchdog: an interval timer whose signal ends the process.
#include "inspector/process/watchdog.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace inspector {
namespace {

// Made before the timer is armed: the handler only writes it and ends the process.
std::string g_line;
volatile sig_atomic_t g_status = 0;

void OnOverrun(int) {
  size_t done = 0;
  while (done < g_line.size()) {
    const ssize_t n = write(STDERR_FILENO, g_line.data() + done, g_line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  _exit(g_status);
}

void SetTimer(int timeoutMs) {
  itimerval timer{};
  timer.it_value.tv_sec = timeoutMs / 1000;
  timer.it_value.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000) * 1000;
  (void)setitimer(ITIMER_REAL, &timer, nullptr);  // only fails for a bad timer or value
}

}  // namespace

void ArmWatchdog(int timeoutMs, std::string line, int status) {
  DisarmWatchdog();
  if (timeoutMs <= 0) {
    return;
  }
  g_line = std::move(line);
  g_status = status;
  struct sigaction overrun {};
  overrun.sa_handler = OnOverrun;
  sigaction(SIGALRM, &overrun, nullptr);
  SetTimer(timeoutMs);
}

void DisarmWatchdog() {
  SetTimer(0);
  (void)signal(SIGALRM, SIG_DFL);  // cannot fail for SIGALRM
}

}  // namespace inspector
