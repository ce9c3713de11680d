// HiLog stand-in: one readable line per message on stderr, in the style of a log viewer.
#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "platform_api/hilog.h"
#include "platform_api/hilog_text.h"

extern "C" int HiLogPrintDict(int /*type*/, int level, unsigned int domain, const char* tag, const uint32_t* /*dict*/,
                              const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string line = platform::StandInLine(level, domain, tag, fmt, args);
  va_end(args);
  return fputs(line.c_str(), stderr) < 0 ? -1 : static_cast<int>(line.size());
}
