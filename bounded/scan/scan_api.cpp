// The twelve public entry points: set up the source, run an engine, and report any
// negative engine outcome as -1. One body per source, over the character type; the
// bodies take the argument list by pointer: a v... form copies its list once, a
// variadic form passes its own.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"
#include "bounded/scan/scan_args.h"
#include "bounded_api/scan.h"
#include "bounded/scan/scan_entry.h"
#include "bounded/scan/scan_terminated.h"

namespace {

using namespace bounded::scan;

int Public(int outcome) {
  return outcome < 0 ? -1 : outcome;
}

// Where the wide entry points differ (a narrow string is read by its own path).
size_t Length(const wchar_t* s, size_t limit) {
  return wcsnlen(s, limit);
}
constexpr size_t LengthLimit(const wchar_t*) {
  return BOUNDED_MAX_WIDE_DEST_LEN;
}
int Engine(ScanSource* s, const char* format, va_list* args) {
  return ScanNarrow(s, format, args);
}
int Engine(ScanSource* s, const wchar_t* format, va_list* args) {
  return ScanWide(s, format, args);
}
int StringEngine(const char* at, size_t bytes, const wchar_t* format, va_list* args) {
  return ScanWideString(at, bytes, format, args);
}
void Clear(const wchar_t* buffer, const wchar_t* format, va_list* args) {
  ClearWide(buffer, format, args);
}

ScanSource StreamSource(FILE* stream, unsigned int mode) {
  ScanSource s{};
  s.mode = mode;
  s.stream = stream;
  return s;
}

template <class Char>
BOUNDED_ALWAYS_INLINE int StringScan(const Char* buffer, const Char* format, va_list* args) {
  if (buffer == nullptr || format == nullptr) return -1;
  if constexpr (sizeof(Char) == 1) {
    // Measured only where the front needs the length. The terminated front runs in the
    // entry point's own frame: called out of line it measured 17 to 19 instructions
    // more per call (callgrind; the call, a second set of saved registers). It takes
    // every format: one it does not read from the first element on is measured there
    // and handed over at once, so that the format is not classified twice.
    if (*buffer != 0) return Public(TerminatedScan(buffer, format, args));
    ClearNarrow(buffer, format, args);
    return -1;
  } else {
    const size_t len = Length(buffer, LengthLimit(buffer) + 1);
    if (len == 0 || len > LengthLimit(buffer)) {
      Clear(buffer, format, args);
      return -1;
    }
    // The remaining count is kept in bytes.
    return Public(StringEngine(reinterpret_cast<const char*>(buffer), len * sizeof(Char), format, args));
  }
}

template <class Char>
BOUNDED_ALWAYS_INLINE int StdinScan(const Char* format, va_list* args) {
  if (format == nullptr || stdin == nullptr) return -1;
  ScanSource s = StreamSource(stdin, SCAN_SOURCE_STREAM);
  return Public(Engine(&s, format, args));
}

template <class Char>
BOUNDED_ALWAYS_INLINE int FileScan(FILE* stream, const Char* format, va_list* args) {
  if (stream == nullptr || format == nullptr) return -1;
  if (stream == stdin) return StdinScan(format, args);
  ScanSource s = StreamSource(stream, SCAN_SOURCE_FILE);
  return Public(Engine(&s, format, args));
}

}  // namespace

// A variadic form: its own list, walked by pointer (va_start has to be in the function).
#define BOUNDED_WITH_OWN_LIST(call, last) \
  va_list args;                           \
  va_start(args, last);                   \
  const int r = call;                     \
  va_end(args);                           \
  return r

int vsscanf_s(const char* buffer, const char* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return StringScan(buffer, format, args); });
}
int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return StringScan(buffer, format, args); });
}
int vscanf_s(const char* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return StdinScan(format, args); });
}
int vwscanf_s(const wchar_t* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return StdinScan(format, args); });
}
int vfscanf_s(FILE* stream, const char* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return FileScan(stream, format, args); });
}
int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return FileScan(stream, format, args); });
}

int sscanf_s(const char* buffer, const char* format, ...) {
  BOUNDED_WITH_OWN_LIST(StringScan(buffer, format, &args), format);
}
int swscanf_s(const wchar_t* buffer, const wchar_t* format, ...) {
  BOUNDED_WITH_OWN_LIST(StringScan(buffer, format, &args), format);
}
int scanf_s(const char* format, ...) {
  BOUNDED_WITH_OWN_LIST(StdinScan(format, &args), format);
}
int wscanf_s(const wchar_t* format, ...) {
  BOUNDED_WITH_OWN_LIST(StdinScan(format, &args), format);
}
int fscanf_s(FILE* stream, const char* format, ...) {
  BOUNDED_WITH_OWN_LIST(FileScan(stream, format, &args), format);
}
int fwscanf_s(FILE* stream, const wchar_t* format, ...) {
  BOUNDED_WITH_OWN_LIST(FileScan(stream, format, &args), format);
}
