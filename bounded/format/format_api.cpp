// The public printf-family entry points: argument checks, one engine call, and the
// mapping of the engine's outcome (count, -1 format error, -2 truncated) to the result.
#include <stdarg.h>

#include "bounded/format.h"

namespace {

constexpr int kTruncated = -2;
constexpr size_t kMaxCount = BOUNDED_MAX_DEST_LEN - 1;

template <typename CharT>
bool ValidDest(CharT* dest, size_t destSize, size_t limit) {
  return dest != nullptr && destSize != 0 && destSize <= limit;
}

// Shared by vsprintf_s, vsnprintf_truncated_s and vswprintf_s: an unusable argument
// gives -1, with the destination emptied whenever it can be written.
template <typename CharT>
bool CheckArguments(CharT* dest, size_t destSize, const CharT* format, size_t limit) {
  if (ValidDest(dest, destSize, limit) && format != nullptr) return true;
  if (ValidDest(dest, destSize, limit)) dest[0] = CharT(0);
  return false;
}

template <typename CharT>
int EmptyAndFail(CharT* dest) {
  dest[0] = CharT(0);
  return -1;
}

}  // namespace

int vsprintf_s(char* dest, size_t destSize, const char* format, va_list argList) {
  if (!CheckArguments(dest, destSize, format, BOUNDED_MAX_DEST_LEN)) return -1;
  const int r = SecVsnprintfImpl(dest, static_cast<int>(destSize), format, argList);
  return r < 0 ? EmptyAndFail(dest) : r;
}

int vsnprintf_s(char* dest, size_t destSize, size_t count, const char* format, va_list argList) {
  if (count > kMaxCount) {
    if (ValidDest(dest, destSize, BOUNDED_MAX_DEST_LEN)) dest[0] = '\0';
    return -1;
  }
  if (!CheckArguments(dest, destSize, format, BOUNDED_MAX_DEST_LEN)) return -1;
  if (destSize > count) {
    // At most count characters: the truncated text stays for the caller.
    const int r = SecVsnprintfImpl(dest, static_cast<int>(count + 1), format, argList);
    if (r == kTruncated) return -1;
    return r < 0 ? EmptyAndFail(dest) : r;
  }
  const int r = SecVsnprintfImpl(dest, static_cast<int>(destSize), format, argList);
  return r < 0 ? EmptyAndFail(dest) : r;
}

int vsnprintf_truncated_s(char* dest, size_t destSize, const char* format, va_list argList) {
  if (!CheckArguments(dest, destSize, format, BOUNDED_MAX_DEST_LEN)) return -1;
  const int r = SecVsnprintfImpl(dest, static_cast<int>(destSize), format, argList);
  if (r == kTruncated) return static_cast<int>(destSize - 1);
  return r < 0 ? EmptyAndFail(dest) : r;
}

int vswprintf_s(wchar_t* dest, size_t destSize, const wchar_t* format, va_list argList) {
  if (!CheckArguments(dest, destSize, format, BOUNDED_MAX_WIDE_DEST_LEN)) return -1;
  const int r = SecVswprintfImpl(dest, static_cast<int>(destSize), format, argList);
  return r < 0 ? EmptyAndFail(dest) : r;
}

int sprintf_s(char* dest, size_t destSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vsprintf_s(dest, destSize, format, args);
  va_end(args);
  return r;
}

int snprintf_s(char* dest, size_t destSize, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vsnprintf_s(dest, destSize, count, format, args);
  va_end(args);
  return r;
}

int snprintf_truncated_s(char* dest, size_t destSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vsnprintf_truncated_s(dest, destSize, format, args);
  va_end(args);
  return r;
}

int swprintf_s(wchar_t* dest, size_t destSize, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vswprintf_s(dest, destSize, format, args);
  va_end(args);
  return r;
}
