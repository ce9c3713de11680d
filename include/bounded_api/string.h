// Bounds-checked string copy, concatenation, tokenising and line input.
#pragma once

#include "bounded_api/common.h"

// Declares narrow and wide string operations whose destSize counts the terminator too, so copying
// "abc" needs a capacity of 4.
BOUNDED_API errno_t strcpy_s(char* dest, size_t destSize, const char* src);
BOUNDED_API errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count);
// destSize is the full capacity of dest, not the space left: appending "cd" to "ab" needs 5.
BOUNDED_API errno_t strcat_s(char* dest, size_t destSize, const char* src);
BOUNDED_API errno_t strncat_s(char* dest, size_t destSize, const char* src, size_t count);
BOUNDED_API errno_t strcpy_error(char* dest, size_t destSize, const char* src);
BOUNDED_API errno_t strncpy_error(char* dest, size_t destSize, const char* src, size_t count);
// The position between calls lives in *context, so the first call passes str and later ones pass
// null with the same context. Found delimiters in str are overwritten with terminators.
BOUNDED_API char* strtok_s(char* str, const char* delimiters, char** context);
BOUNDED_API char* gets_s(char* dest, size_t destSize);
BOUNDED_API errno_t wcscpy_s(wchar_t* dest, size_t destSize, const wchar_t* src);
BOUNDED_API errno_t wcsncpy_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count);
BOUNDED_API errno_t wcscat_s(wchar_t* dest, size_t destSize, const wchar_t* src);
BOUNDED_API errno_t wcsncat_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count);
BOUNDED_API wchar_t* wcstok_s(wchar_t* str, const wchar_t* delimiters, wchar_t** context);
