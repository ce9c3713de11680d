// Bounds-checked formatted output (printf family).
// Results: characters written (not counting the terminator), or -1.
#pragma once

#include <stdarg.h>
#include "bounded_api/common.h"

BOUNDED_API int sprintf_s(char* dest, size_t destSize, const char* format, ...);
BOUNDED_API int snprintf_s(char* dest, size_t destSize, size_t count, const char* format, ...);
BOUNDED_API int snprintf_truncated_s(char* dest, size_t destSize, const char* format, ...);
BOUNDED_API int vsprintf_s(char* dest, size_t destSize, const char* format, va_list argList);
BOUNDED_API int vsnprintf_s(char* dest, size_t destSize, size_t count, const char* format, va_list argList);
BOUNDED_API int vsnprintf_truncated_s(char* dest, size_t destSize, const char* format, va_list argList);
BOUNDED_API int swprintf_s(wchar_t* dest, size_t destSize, const wchar_t* format, ...);
BOUNDED_API int vswprintf_s(wchar_t* dest, size_t destSize, const wchar_t* format, va_list argList);

// The engines behind them. count is the capacity including the terminator. Result:
// characters written; -1 for a malformed format (dest emptied); -2 when the output was
// cut to count - 1 characters.
BOUNDED_API int SecVsnprintfImpl(char* dest, int count, const char* format, va_list argList);
BOUNDED_API int SecVswprintfImpl(wchar_t* dest, int count, const wchar_t* format, va_list argList);
