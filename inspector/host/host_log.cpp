// HiLogPrintDict as the inspector defines it: the stand-in's line, on stderr, filtered
// by the level the user chose.
#include "inspector/host/host_log.h"

#include <errno.h>
#include <stdarg.h>
#include <unistd.h>

#include <string>

#include "logging/hilog_log.h"
#include "platform_api/hilog.h"
#include "platform_api/hilog_text.h"

namespace inspector {
namespace {

int g_level = 0;

}  // namespace

void SetHostLogLevel(int level) {
  g_level = level;
}

}  // namespace inspector

extern "C" int HiLogPrintDict(int /*type*/, int level, unsigned int domain, const char* tag, const uint32_t* /*dict*/,
                              const char* fmt, ...) {
  if (hal::log::GateOfHiLogLevel(level) > inspector::g_level) {
    return 0;
  }
  va_list args;
  va_start(args, fmt);
  const std::string line = platform::StandInLine(level, domain, tag, fmt, args);
  va_end(args);
  // One write per line: lines of processes that share stderr never mix.
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<int>(line.size());
}
