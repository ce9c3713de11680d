// Bounds-checked formatted output (printf family).
#pragma once

#include <stdarg.h>
#include "bounded/common.h"

// Declares printf-style writers in pairs, a variadic form for direct calls and a v form for
// callers that already hold a va_list, above two engines. A list handed to a v form cannot be
// walked again; a second pass needs a va_copy made beforehand.
BOUNDED_API int sprintf_s(char* dest, size_t destMax, const char* format, ...);
BOUNDED_API int snprintf_s(char* dest, size_t destMax, size_t count, const char* format, ...);
BOUNDED_API int snprintf_truncated_s(char* dest, size_t destMax, const char* format, ...);
BOUNDED_API int vsprintf_s(char* dest, size_t destMax, const char* format, va_list argList);
BOUNDED_API int vsnprintf_s(char* dest, size_t destMax, size_t count, const char* format, va_list argList);
BOUNDED_API int vsnprintf_truncated_s(char* dest, size_t destMax, const char* format, va_list argList);
BOUNDED_API int swprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, ...);
BOUNDED_API int vswprintf_s(wchar_t* dest, size_t destMax, const wchar_t* format, va_list argList);
// The capacity is an int here but a size_t above, so a value such as 0x80000000 has to be rejected
// before the conversion or it arrives negative.
BOUNDED_API int SecVsnprintfImpl(char* dest, int count, const char* format, va_list argList);
BOUNDED_API int SecVswprintfImpl(wchar_t* dest, int count, const wchar_t* format, va_list argList);
