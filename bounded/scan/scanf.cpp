// The twelve public entry points: set up the source, run an engine, and report any
// negative engine outcome as -1.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "bounded/scan.h"

namespace {

int Public(int outcome) { return outcome < 0 ? -1 : outcome; }

ScanSource StringSource(const void* text, size_t bytes) {
  ScanSource s{};
  s.mode = SCAN_SOURCE_STRING;
  s.cur = static_cast<const char*>(text);
  s.remaining = bytes;
  return s;
}

ScanSource StreamSource(FILE* stream, unsigned int mode) {
  ScanSource s{};
  s.mode = mode;
  s.stream = stream;
  return s;
}

}  // namespace

int vsscanf_s(const char* buffer, const char* format, va_list argList) {
  if (buffer == nullptr || format == nullptr) return -1;
  const size_t len = strnlen(buffer, BOUNDED_MAX_DEST_LEN + 1);
  if (len == 0 || len > BOUNDED_MAX_DEST_LEN) {
    SecClearDestBuf(buffer, format, argList);
    return -1;
  }
  ScanSource s = StringSource(buffer, len);
  return Public(SecInputS(&s, format, argList));
}

int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList) {
  if (buffer == nullptr || format == nullptr) return -1;
  const size_t len = wcsnlen(buffer, BOUNDED_MAX_WIDE_DEST_LEN + 1);
  if (len == 0 || len > BOUNDED_MAX_WIDE_DEST_LEN) {
    SecClearDestBufW(buffer, format, argList);
    return -1;
  }
  ScanSource s = StringSource(buffer, len * sizeof(wchar_t));
  return Public(SecInputSW(&s, format, argList));
}

int vscanf_s(const char* format, va_list argList) {
  if (format == nullptr || stdin == nullptr) return -1;
  ScanSource s = StreamSource(stdin, SCAN_SOURCE_STREAM);
  return Public(SecInputS(&s, format, argList));
}

int vwscanf_s(const wchar_t* format, va_list argList) {
  if (format == nullptr || stdin == nullptr) return -1;
  ScanSource s = StreamSource(stdin, SCAN_SOURCE_STREAM);
  return Public(SecInputSW(&s, format, argList));
}

int vfscanf_s(FILE* stream, const char* format, va_list argList) {
  if (stream == nullptr || format == nullptr) return -1;
  if (stream == stdin) return vscanf_s(format, argList);
  ScanSource s = StreamSource(stream, SCAN_SOURCE_FILE);
  return Public(SecInputS(&s, format, argList));
}

int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList) {
  if (stream == nullptr || format == nullptr) return -1;
  if (stream == stdin) return vwscanf_s(format, argList);
  ScanSource s = StreamSource(stream, SCAN_SOURCE_FILE);
  return Public(SecInputSW(&s, format, argList));
}

#define BOUNDED_FORWARD(call, last)   \
  va_list ap;                         \
  va_start(ap, last);                 \
  const int r = call;                 \
  va_end(ap);                         \
  return r

int sscanf_s(const char* buffer, const char* format, ...) { BOUNDED_FORWARD(vsscanf_s(buffer, format, ap), format); }
int swscanf_s(const wchar_t* buffer, const wchar_t* format, ...) {
  BOUNDED_FORWARD(vswscanf_s(buffer, format, ap), format);
}
int scanf_s(const char* format, ...) { BOUNDED_FORWARD(vscanf_s(format, ap), format); }
int wscanf_s(const wchar_t* format, ...) { BOUNDED_FORWARD(vwscanf_s(format, ap), format); }
int fscanf_s(FILE* stream, const char* format, ...) { BOUNDED_FORWARD(vfscanf_s(stream, format, ap), format); }
int fwscanf_s(FILE* stream, const wchar_t* format, ...) {
  BOUNDED_FORWARD(vfwscanf_s(stream, format, ap), format);
}
