// The single call into the platform's formatter, for floating-point conversions.
#include <stdarg.h>
#include <stdio.h>

#include "bounded/format/format_float.h"

namespace bounded::format {

int PlatformFormat(char* dest, size_t destSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(dest, destSize, format, args);
  va_end(args);
  return n;
}

}  // namespace bounded::format
