// The public printf-family entry points: argument checks, one engine call, and the
// mapping of the engine's outcome (count, -1 format error, -2 truncated) to the result.
// The mapping takes the argument list by pointer; the variadic forms pass their own.
#include <stdarg.h>

#include "bounded/always_inline.h"
#include "bounded/format/format_entry.h"
#include "bounded_api/format.h"

namespace {

using bounded::format::FormatNarrowChecked;
using bounded::format::FormatWideChecked;

constexpr int kTruncated = -2;
constexpr size_t kMaxCount = BOUNDED_MAX_DEST_LEN - 1;

template <typename CharT>
bool ValidDest(CharT* dest, size_t destSize, size_t limit) {
  return dest != nullptr && destSize != 0 && destSize <= limit;
}

// An unusable argument gives -1, with the destination emptied whenever it can be written.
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

// The engine and the size limit of each character width. The engine is entered
// without its own argument checks: every caller here has made them.
template <typename CharT>
struct Width;
template <>
struct Width<char> {
  static constexpr size_t kLimit = BOUNDED_MAX_DEST_LEN;
  static int Format(char* dest, int count, const char* format, va_list* args) {
    return FormatNarrowChecked(dest, count, format, args);
  }
};
template <>
struct Width<wchar_t> {
  static constexpr size_t kLimit = BOUNDED_MAX_WIDE_DEST_LEN;
  static int Format(wchar_t* dest, int count, const wchar_t* format, va_list* args) {
    return FormatWideChecked(dest, count, format, args);
  }
};

// Each mapping is inlined into both of its forms, so the variadic one makes no further
// call before the engine. sprintf_s and swprintf_s: any failure empties the destination.
template <typename CharT>
BOUNDED_ALWAYS_INLINE int Sprintf(CharT* dest, size_t destSize, const CharT* format, va_list* args) {
  if (!CheckArguments(dest, destSize, format, Width<CharT>::kLimit)) return -1;
  const int r = Width<CharT>::Format(dest, static_cast<int>(destSize), format, args);
  return r < 0 ? EmptyAndFail(dest) : r;
}

BOUNDED_ALWAYS_INLINE int Snprintf(char* dest, size_t destSize, size_t count, const char* format, va_list* args) {
  if (count > kMaxCount) {
    if (ValidDest(dest, destSize, BOUNDED_MAX_DEST_LEN)) dest[0] = '\0';
    return -1;
  }
  if (!CheckArguments(dest, destSize, format, BOUNDED_MAX_DEST_LEN)) return -1;
  if (destSize > count) {
    // At most count characters: the truncated text stays for the caller.
    const int r = FormatNarrowChecked(dest, static_cast<int>(count + 1), format, args);
    if (r == kTruncated) return -1;
    return r < 0 ? EmptyAndFail(dest) : r;
  }
  const int r = FormatNarrowChecked(dest, static_cast<int>(destSize), format, args);
  return r < 0 ? EmptyAndFail(dest) : r;
}

BOUNDED_ALWAYS_INLINE int SnprintfTruncated(char* dest, size_t destSize, const char* format, va_list* args) {
  if (!CheckArguments(dest, destSize, format, BOUNDED_MAX_DEST_LEN)) return -1;
  const int r = FormatNarrowChecked(dest, static_cast<int>(destSize), format, args);
  if (r == kTruncated) return static_cast<int>(destSize - 1);
  return r < 0 ? EmptyAndFail(dest) : r;
}

}  // namespace

int vsprintf_s(char* dest, size_t destSize, const char* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  const int r = Sprintf(dest, destSize, format, &args);
  va_end(args);
  return r;
}

int vsnprintf_s(char* dest, size_t destSize, size_t count, const char* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  const int r = Snprintf(dest, destSize, count, format, &args);
  va_end(args);
  return r;
}

int vsnprintf_truncated_s(char* dest, size_t destSize, const char* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  const int r = SnprintfTruncated(dest, destSize, format, &args);
  va_end(args);
  return r;
}

int vswprintf_s(wchar_t* dest, size_t destSize, const wchar_t* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  const int r = Sprintf(dest, destSize, format, &args);
  va_end(args);
  return r;
}

int sprintf_s(char* dest, size_t destSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = Sprintf(dest, destSize, format, &args);
  va_end(args);
  return r;
}

int snprintf_s(char* dest, size_t destSize, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = Snprintf(dest, destSize, count, format, &args);
  va_end(args);
  return r;
}

int snprintf_truncated_s(char* dest, size_t destSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SnprintfTruncated(dest, destSize, format, &args);
  va_end(args);
  return r;
}

int swprintf_s(wchar_t* dest, size_t destSize, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = Sprintf(dest, destSize, format, &args);
  va_end(args);
  return r;
}
