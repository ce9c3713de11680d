// Turns a HiLog format into a plain printf format by dropping the "{public}" and
// "{private}" markers after '%'. Shared by the stand-in and the test capture.
#pragma once

#include <string>

namespace platform {

inline std::string PlainFormat(const char* fmt) {
  std::string out;
  if (fmt == nullptr) {
    return out;
  }
  for (const char* p = fmt; *p != '\0'; ++p) {
    out.push_back(*p);
    if (*p != '%' || p[1] != '{') {
      continue;
    }
    const char* close = p + 1;
    while (*close != '\0' && *close != '}') {
      ++close;
    }
    if (*close == '}') {
      p = close;  // skip "{...}"
    }
  }
  return out;
}

}  // namespace platform

#include <stdarg.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace platform {

// The stand-in's line for one message, in the style of a log viewer:
// "MM-DD hh:mm:ss.mmm   pid   tid L DOMAIN/Tag: text\n". Shared with hosts that print
// the plug-in's messages themselves (the inspector), so both read the same.
inline std::string StandInLine(int level, unsigned int domain, const char* tag, const char* fmt, va_list args) {
  const std::string plain = PlainFormat(fmt);
  char message[1024];
  if (vsnprintf(message, sizeof message, plain.c_str(), args) < 0) {
    message[0] = '\0';  // the buffer is unspecified after an encoding error
  }
  std::string text(message);
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  char letter = '?';
  switch (level) {
    case 3: letter = 'D'; break;
    case 4: letter = 'I'; break;
    case 5: letter = 'W'; break;
    case 6: letter = 'E'; break;
    case 7: letter = 'F'; break;
    default: break;
  }
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm local{};
  localtime_r(&tv.tv_sec, &local);
  char stamp[32];
  if (strftime(stamp, sizeof stamp, "%m-%d %H:%M:%S", &local) == 0) {
    stamp[0] = '\0';  // the buffer is unspecified when the text does not fit
  }
  char head[128];
  (void)snprintf(head, sizeof head, "%s.%03ld %5d %5ld %c %X/", stamp, static_cast<long>(tv.tv_usec / 1000),
                 static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)), letter, domain);
  return std::string(head) + (tag != nullptr ? tag : "") + ": " + text + "\n";
}

}  // namespace platform
