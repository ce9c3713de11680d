// CamLogPrintFile: the small file logger the plug-in exports for its host and for other
// libraries of the process. Each call appends one time-stamped line to a file named after
// the current minute; it keeps no state and reports nothing, so a logger that cannot log
// never disturbs the caller.
#include <stdarg.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "bounded_api/format.h"
#include "hal/plugin.h"

namespace {

constexpr size_t kLineSize = 512;  // one line, terminator included
constexpr size_t kNameSize = 512;
constexpr char kHeaderFormat[] = "\n%02d-%02d %02d:%02d:%02d.%06ld  %d %d ";
constexpr char kFileNameFormat[] = "/data/vendor/camera/camera_%02d_%02d_%02d_%02d.log";

// The kernel's id of the calling thread: what ties a line to a thread in a system trace.
// Asked by name, so the number is right for whichever architecture this is built for.
int KernelThreadId() {
  return static_cast<int>(syscall(SYS_gettid));
}

}  // namespace

void CamLogPrintFile(const char* format, ...) {
  char line[kLineSize] = {};
  struct timeval now = {};
  struct tm local = {};

  const bool haveTime = gettimeofday(&now, nullptr) == 0;
  // Converted even without a time of day, so the file name below still has its fields.
  const time_t seconds = now.tv_sec;
  (void)localtime_r(&seconds, &local);

  size_t used = 0;
  if (haveTime) {
    const int header = snprintf_s(line, kLineSize, kLineSize - 1, kHeaderFormat, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec),
                                  static_cast<int>(getpid()), KernelThreadId());
    if (header < 0) {
      return;
    }
    used = static_cast<size_t>(header);
  }

  // A message longer than the room left is cut, so a line never exceeds 511 characters.
  va_list args;
  va_start(args, format);
  const int message = vsnprintf_truncated_s(line + used, kLineSize - used, format, args);
  va_end(args);
  if (message < 0) {
    return;
  }
  used += static_cast<size_t>(message);

  char name[kNameSize] = {};
  // Cannot overflow with these fields; were it to fail, the name is empty and the open fails.
  (void)snprintf_s(name, kNameSize, kNameSize - 1, kFileNameFormat, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min);

  FILE* file = fopen(name, "ab+");
  if (file == nullptr) {
    return;  // no log directory on this device, or not writable: nothing to do
  }
  // One write of the whole line to a stream in append mode, so concurrent callers' lines
  // do not interleave.
  (void)fwrite(line, 1, used, file);
  (void)fclose(file);
}
