// The engines as the entry points call them: the argument list by pointer, so that a
// variadic entry point hands over its own list without copying it.
#pragma once

#include <stdarg.h>
#include <wchar.h>

namespace bounded::format {

int FormatNarrow(char* dest, int count, const char* format, va_list* args);
int FormatWide(wchar_t* dest, int count, const wchar_t* format, va_list* args);

// The same for a caller that has checked its arguments already: dest and format not
// null, count at least 1.
int FormatNarrowChecked(char* dest, int count, const char* format, va_list* args);
int FormatWideChecked(wchar_t* dest, int count, const wchar_t* format, va_list* args);

}  // namespace bounded::format
