// The twelve public entry points: set up the source, run an engine, and report any
// negative engine outcome as -1. The bodies take the argument list by pointer: a v...
// form copies its list once, a variadic form passes its own.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"
#include "bounded/scan/scan_entry.h"
#include "bounded_api/scan.h"

namespace {

using namespace bounded::scan;

// Zero and positive counts pass through unchanged. An engine outcome of -2, which marks a null
// argument, becomes -1, so a caller cannot tell it from input that ended before the first value.
int Public(int outcome) { return outcome < 0 ? -1 : outcome; }

// The size is in bytes for both widths, so a wide caller must scale its length first. The text is
// borrowed, not copied, and has to outlive the scan.
ScanSource StringSource(const void* text, size_t bytes) {
  ScanSource s{};
  s.mode = SCAN_SOURCE_STRING;
  s.cur = static_cast<const char*>(text);
  s.remaining = bytes;
  return s;
}

// The text position and the remaining size start at zero, as nothing has been read yet. The mode
// is what tells stdin from any other stream.
ScanSource StreamSource(FILE* stream, unsigned int mode) {
  ScanSource s{};
  s.mode = mode;
  s.stream = stream;
  return s;
}

BOUNDED_ALWAYS_INLINE int Sscanf(const char* buffer, const char* format, va_list* args) {
  if (buffer == nullptr || format == nullptr) return -1;
  // Asking for one more than the limit tells a string of exactly the limit, which is accepted,
  // from a longer one, without reading on to a distant terminator.
  const size_t len = strnlen(buffer, BOUNDED_MAX_DEST_LEN + 1);
  // An empty string fails here like one that is too long, even when the format has no conversions.
  // The clearing may walk the argument list, so no scan may follow it.
  if (len == 0 || len > BOUNDED_MAX_DEST_LEN) {
    ClearNarrow(buffer, format, args);
    return -1;
  }
  ScanSource s = StringSource(buffer, len);
  return Public(ScanNarrow(&s, format, args));
}

BOUNDED_ALWAYS_INLINE int Swscanf(const wchar_t* buffer, const wchar_t* format, va_list* args) {
  if (buffer == nullptr || format == nullptr) return -1;
  const size_t len = wcsnlen(buffer, BOUNDED_MAX_WIDE_DEST_LEN + 1);
  if (len == 0 || len > BOUNDED_MAX_WIDE_DEST_LEN) {
    ClearWide(buffer, format, args);
    return -1;
  }
  // wcsnlen counts characters and the source counts bytes: with a 4-byte wchar_t, 3 characters
  // become 12.
  ScanSource s = StringSource(buffer, len * sizeof(wchar_t));
  return Public(ScanWide(&s, format, args));
}

BOUNDED_ALWAYS_INLINE int Scanf(const char* format, va_list* args) {
  if (format == nullptr || stdin == nullptr) return -1;
  ScanSource s = StreamSource(stdin, SCAN_SOURCE_STREAM);
  return Public(ScanNarrow(&s, format, args));
}

BOUNDED_ALWAYS_INLINE int Wscanf(const wchar_t* format, va_list* args) {
  if (format == nullptr || stdin == nullptr) return -1;
  ScanSource s = StreamSource(stdin, SCAN_SOURCE_STREAM);
  return Public(ScanWide(&s, format, args));
}

BOUNDED_ALWAYS_INLINE int Fscanf(FILE* stream, const char* format, va_list* args) {
  if (stream == nullptr || format == nullptr) return -1;
  // stdin passed explicitly takes the same path and source mode as scanf_s. The test uses the
  // value stdin has at the time of the call.
  if (stream == stdin) return Scanf(format, args);
  ScanSource s = StreamSource(stream, SCAN_SOURCE_FILE);
  return Public(ScanNarrow(&s, format, args));
}

BOUNDED_ALWAYS_INLINE int Fwscanf(FILE* stream, const wchar_t* format, va_list* args) {
  if (stream == nullptr || format == nullptr) return -1;
  if (stream == stdin) return Wscanf(format, args);
  ScanSource s = StreamSource(stream, SCAN_SOURCE_FILE);
  return Public(ScanWide(&s, format, args));
}

}  // namespace

// A v... form: one copy of the caller's list, walked by pointer.
#define BOUNDED_WITH_COPY(call) \
  va_list args;                 \
  va_copy(args, argList);       \
  const int r = call;           \
  va_end(args);                 \
  return r

// A variadic form: its own list, walked by pointer.
#define BOUNDED_WITH_OWN(call, last) \
  va_list args;                      \
  va_start(args, last);              \
  const int r = call;                \
  va_end(args);                      \
  return r

// The copy is also needed for the type: where va_list is an array, the parameter has decayed to a
// pointer and its address is not a va_list*. The caller still ends its own list.
int vsscanf_s(const char* buffer, const char* format, va_list argList) {
  BOUNDED_WITH_COPY(Sscanf(buffer, format, &args));
}
int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList) {
  BOUNDED_WITH_COPY(Swscanf(buffer, format, &args));
}
int vscanf_s(const char* format, va_list argList) { BOUNDED_WITH_COPY(Scanf(format, &args)); }
int vwscanf_s(const wchar_t* format, va_list argList) { BOUNDED_WITH_COPY(Wscanf(format, &args)); }
int vfscanf_s(FILE* stream, const char* format, va_list argList) {
  BOUNDED_WITH_COPY(Fscanf(stream, format, &args));
}
int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList) {
  BOUNDED_WITH_COPY(Fwscanf(stream, format, &args));
}

// The result is kept until va_end has run, and the null checks happen inside the body, so a
// rejected call ends its list too.
int sscanf_s(const char* buffer, const char* format, ...) { BOUNDED_WITH_OWN(Sscanf(buffer, format, &args), format); }
int swscanf_s(const wchar_t* buffer, const wchar_t* format, ...) {
  BOUNDED_WITH_OWN(Swscanf(buffer, format, &args), format);
}
int scanf_s(const char* format, ...) { BOUNDED_WITH_OWN(Scanf(format, &args), format); }
int wscanf_s(const wchar_t* format, ...) { BOUNDED_WITH_OWN(Wscanf(format, &args), format); }
int fscanf_s(FILE* stream, const char* format, ...) { BOUNDED_WITH_OWN(Fscanf(stream, format, &args), format); }
int fwscanf_s(FILE* stream, const wchar_t* format, ...) {
  BOUNDED_WITH_OWN(Fwscanf(stream, format, &args), format);
}
