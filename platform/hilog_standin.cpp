// HiLog stand-in: one readable line per message on stderr, in the style of a log viewer.
#include <stdarg.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/hilog.h"
#include "platform/hilog_text.h"

namespace {

char LevelLetter(int level) {
  switch (level) {
    case 3: return 'D';
    case 4: return 'I';
    case 5: return 'W';
    case 6: return 'E';
    case 7: return 'F';
    default: return '?';
  }
}

}  // namespace

extern "C" int HiLogPrintDict(int /*type*/, int level, unsigned int domain, const char* tag,
                              const uint32_t* /*dict*/, const char* fmt, ...) {
  const std::string plain = platform::PlainFormat(fmt);
  char message[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(message, sizeof message, plain.c_str(), args);
  va_end(args);
  std::string text(message);
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }

  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%m-%d %H:%M:%S", &local);
  return fprintf(stderr, "%s.%03ld %5d %5ld %c %X/%s: %s\n", stamp, static_cast<long>(tv.tv_usec / 1000),
                 static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)), LevelLetter(level),
                 domain, tag != nullptr ? tag : "", text.c_str());
}
