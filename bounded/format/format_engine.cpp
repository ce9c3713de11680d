// The two exported engines: the one template, instantiated for bytes and for wide
// characters.
#include "bounded/format/format_engine.h"

#include "bounded/format.h"

int SecVsnprintfImpl(char* dest, int count, const char* format, va_list argList) {
  return bounded::format::FormatInto(dest, count, format, argList);
}

int SecVswprintfImpl(wchar_t* dest, int count, const wchar_t* format, va_list argList) {
  return bounded::format::FormatInto(dest, count, format, argList);
}
