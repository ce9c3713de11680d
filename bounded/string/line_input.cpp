// gets_s: one line of standard input without its line ending.
#include <stdio.h>
#include <string.h>

#include "bounded_api/string.h"

BOUNDED_API char* gets_s(char* dest, size_t destSize) {
  if (dest == nullptr || destSize == 0 || destSize > BOUNDED_MAX_DEST_LEN) {
    return nullptr;
  }
  if (fgets(dest, static_cast<int>(destSize), stdin) == nullptr) {
    return nullptr;
  }
  // Every trailing CR and LF goes, in any mix, so "line\r\n" and "line\n\r" both end clean.
  size_t length = strnlen(dest, destSize);
  while (length > 0 && (dest[length - 1] == '\r' || dest[length - 1] == '\n')) {
    dest[--length] = '\0';
  }
  return dest;
}
