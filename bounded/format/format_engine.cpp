// The engine template, instantiated once for bytes and once for wide characters, and
// the two exported engines.
#include "bounded/format/format_engine.h"

#include "bounded/format/format_entry.h"
#include "bounded_api/format.h"

namespace bounded::format {

// A null dest or a count below 1 gives -1 with nothing written; a null format gives -1 and an
// empty dest.
int FormatNarrow(char* dest, int count, const char* format, va_list* args) {
  return FormatInto(dest, count, format, args);
}

int FormatWide(wchar_t* dest, int count, const wchar_t* format, va_list* args) {
  return FormatInto(dest, count, format, args);
}

// Needs non-null dest and format and a count of at least 1, terminator included: Run reads the
// format at once.
int FormatNarrowChecked(char* dest, int count, const char* format, va_list* args) {
  return Engine<char>(dest, count, format, args).Run();
}

int FormatWideChecked(wchar_t* dest, int count, const wchar_t* format, va_list* args) {
  return Engine<wchar_t>(dest, count, format, args).Run();
}

}  // namespace bounded::format

int SecVsnprintfImpl(char* dest, int count, const char* format, va_list argList) {
  va_list args;
  // Where va_list is an array type, the parameter is a pointer and &argList has the wrong type.
  va_copy(args, argList);
  const int r = bounded::format::FormatNarrow(dest, count, format, &args);
  va_end(args);
  return r;
}

int SecVswprintfImpl(wchar_t* dest, int count, const wchar_t* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  // Conversions advance the copy, so argList stays where the caller left it.
  const int r = bounded::format::FormatWide(dest, count, format, &args);
  va_end(args);
  return r;
}
