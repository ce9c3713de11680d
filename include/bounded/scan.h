// Bounds-checked formatted input (scanf family). Every %s, %c and %[ destination is
// followed in the argument list by its capacity as a 32-bit unsigned value.
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include "bounded/common.h"

BOUNDED_API int scanf_s(const char* format, ...);
BOUNDED_API int wscanf_s(const wchar_t* format, ...);
BOUNDED_API int vscanf_s(const char* format, va_list argList);
BOUNDED_API int vwscanf_s(const wchar_t* format, va_list argList);
BOUNDED_API int fscanf_s(FILE* stream, const char* format, ...);
BOUNDED_API int fwscanf_s(FILE* stream, const wchar_t* format, ...);
BOUNDED_API int vfscanf_s(FILE* stream, const char* format, va_list argList);
BOUNDED_API int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList);
BOUNDED_API int sscanf_s(const char* buffer, const char* format, ...);
BOUNDED_API int swscanf_s(const wchar_t* buffer, const wchar_t* format, ...);
BOUNDED_API int vsscanf_s(const char* buffer, const char* format, va_list argList);
BOUNDED_API int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList);
