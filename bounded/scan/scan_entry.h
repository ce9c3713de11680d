// The engines as the entry points call them: the argument list by pointer (see
// scan_args.h).
#pragma once

#include <stdarg.h>
#include <wchar.h>

#include "bounded_api/scan.h"

namespace bounded::scan {

int ScanNarrow(ScanSource* source, const char* format, va_list* args);
// A string entry point's own input: `bytes` bytes at `at`.
int ScanNarrowString(const char* at, size_t bytes, const char* format, va_list* args);
int ScanWideString(const char* at, size_t bytes, const wchar_t* format, va_list* args);
int ScanWide(ScanSource* source, const wchar_t* format, va_list* args);
void ClearNarrow(const char* buffer, const char* format, va_list* args);
void ClearWide(const wchar_t* buffer, const wchar_t* format, va_list* args);

}  // namespace bounded::scan
