// strcpy_error and strncpy_error: the verdict of strcpy_s / strncpy_s on their
// arguments (with the same reset), for callers that only want to know; they never
// copy and skip the overlap test.
#include "bounded/string/string_engine.h"
#include "bounded_api/string.h"

using namespace bounded;

BOUNDED_API errno_t strcpy_error(char* dest, size_t destSize, const char* src) {
  if (const int code = CheckArguments(dest, destSize, src); code >= 0) {
    return code;
  }
  if (src[0] == '\0') {
    return BOUNDED_EOK;
  }
  if (strnlen(src, destSize) == destSize) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  return BOUNDED_EOK;
}

BOUNDED_API errno_t strncpy_error(char* dest, size_t destSize, const char* src, size_t count) {
  if (const int code = CheckArguments(dest, destSize, src); code >= 0) {
    return code;
  }
  if (count > BOUNDED_MAX_DEST_LEN) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  if (count == 0) {
    return Reset(dest, BOUNDED_EOK);
  }
  if (src[0] == '\0') {
    return BOUNDED_EOK;
  }
  // min(length, count) >= destSize; the source is never read past destSize.
  if (count >= destSize && strnlen(src, destSize) == destSize) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  return BOUNDED_EOK;
}
