// The stop request: a flag for the lot's loop and a pipe for the waits.
#include "inspector/lot/stop_request.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace inspector {
namespace {

volatile sig_atomic_t g_stop = 0;
// A stop request makes the read end readable for good: the waits that must end on one
// watch it, so that the signal needs to interrupt no call (and interrupts no write).
int g_stopPipe[2] = {-1, -1};

}  // namespace

bool PrepareStop() {
  return g_stopPipe[0] >= 0 || pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void RequestStop(int signal) {
  const int saved = errno;  // a signal handler leaves errno as it found it
  g_stop = signal != 0 ? signal : SIGTERM;
  if (g_stopPipe[1] >= 0) {
    const char byte = 1;
    (void)!write(g_stopPipe[1], &byte, 1);  // full already: readable already
  }
  errno = saved;
}
bool StopRequested() {
  return g_stop != 0;
}
int StopSignal() {
  return g_stop;
}
int StopWakeFd() {
  return g_stopPipe[0];
}

}  // namespace inspector
