// The wide-character copy, concatenation and tokenising functions: the narrow
// steps over wchar_t, with the wide size limit.
#include "bounded/string/string_engine.h"
#include "bounded_api/string.h"

using namespace bounded;

// destSize counts wchar_t elements, not bytes; the engine scales to bytes only for the overlap
// test and the copy.
BOUNDED_API errno_t wcscpy_s(wchar_t* dest, size_t destSize, const wchar_t* src) {
  return CopyString<LibraryBuild>(dest, destSize, src);
}

// With dest == src, count 3 and a larger destSize, L"abcdef" stays whole and BOUNDED_EOK is
// returned, where strncpy_s would cut it to "abc".
BOUNDED_API errno_t wcsncpy_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count) {
  return CopyStringN<LibraryBuild>(dest, destSize, src, count);
}

BOUNDED_API errno_t wcscat_s(wchar_t* dest, size_t destSize, const wchar_t* src) {
  return ConcatString<LibraryBuild>(dest, destSize, src);
}

BOUNDED_API errno_t wcsncat_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count) {
  return ConcatStringN<LibraryBuild>(dest, destSize, src, count);
}

BOUNDED_API wchar_t* wcstok_s(wchar_t* str, const wchar_t* delimiters, wchar_t** context) {
  return Tokenize(str, delimiters, context);
}
