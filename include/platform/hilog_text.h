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
