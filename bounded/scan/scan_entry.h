// The engines as the entry points call them: the argument list by pointer (see
// scan_args.h).
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <wchar.h>

#include "bounded_api/scan.h"

namespace bounded::scan {

enum class FormatStart : uint8_t;
struct FastOutcome;

int ScanNarrow(ScanSource* source, const char* format, va_list* args);
// A narrow string entry point's own string of `len` bytes, measured: the front of a
// measured string or the general engine, as StartOf says. (The terminated front,
// TerminatedScan in scan_terminated.h, runs inside the entry points themselves.)
int ScanNarrowMeasured(const char* at, size_t len, FormatStart start, const char* format, va_list* args);
// The rest of a scan whose terminated front stored a value: the length is known now,
// the front of a measured string (or the general engine) goes on from `o` at `f`.
int ContinueNarrowString(const char* at, size_t bytes, const char* f, va_list* args, FastOutcome o, bool atEnd);
// A wide string entry point's own input: `bytes` bytes at `at`.
int ScanWideString(const char* at, size_t bytes, const wchar_t* format, va_list* args);
int ScanWide(ScanSource* source, const wchar_t* format, va_list* args);
void ClearNarrow(const char* buffer, const char* format, va_list* args);
void ClearWide(const wchar_t* buffer, const wchar_t* format, va_list* args);

}  // namespace bounded::scan
