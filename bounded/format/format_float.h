// Floating-point conversions: the platform formats a copy of the conversion (e.g. "%-*.3e") into a
// buffer sized from the precision and width; the engine only writes the result.
#pragma once

#include <stddef.h>
#include <stdlib.h>

#include "bounded/format/format_conversion.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_traits.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

// vsnprintf rather than vsprintf: the sizes below cover every valid conversion,
// and the bound keeps a locale with longer digits or separators inside the buffer.
int PlatformFormat(char* dest, size_t destSize, const char* format, ...);

// Frees a buffer that came from the heap, whichever way the conversion ends.
class HeapOrStack {
 public:
  HeapOrStack(char* stack, size_t stackSize, size_t size)
      : ptr_(size > stackSize ? static_cast<char*>(malloc(size)) : stack), heap_(size > stackSize) {}
  ~HeapOrStack() {
    if (heap_) free(ptr_);
  }
  HeapOrStack(const HeapOrStack&) = delete;
  HeapOrStack& operator=(const HeapOrStack&) = delete;
  char* get() const { return ptr_; }

 private:
  char* ptr_;
  bool heap_;
};

template <typename Value>
int FormatFloatValue(char* buffer, size_t size, const char* directive, const Conversion& c,
                     int precision, Value value) {
  const int width = c.Has(kLeft) ? -c.width : c.width;
  if (c.widthFromArg && c.precisionFromArg) return PlatformFormat(buffer, size, directive, width, precision, value);
  if (c.widthFromArg) return PlatformFormat(buffer, size, directive, width, value);
  if (c.precisionFromArg) return PlatformFormat(buffer, size, directive, precision, value);
  return PlatformFormat(buffer, size, directive, value);
}

// [specBegin, specEnd) runs from the '%' through the conversion character. Returns
// false only when the platform's text cannot be written (wide engine conversion).
template <typename CharT>
bool ConvertFloat(Writer<CharT>& out, const Conversion& c, ArgList& args, const CharT* specBegin,
                  const CharT* specEnd, char (&scratch)[kNumberBufferSize]) {
  // The value is always taken, so that later conversions read their own arguments.
  const bool longDouble = c.Has(kModLongDouble);
  long double longValue = 0;
  double value = 0;
  if (longDouble) {
    longValue = args.Next<long double>();
  } else {
    value = args.Next<double>();
  }

  const int precision = c.precision == -1 ? 6 : c.precision;
  if (precision > (longDouble ? kMaxLongDoublePrecision : kMaxFloatPrecision)) return true;
  size_t size = static_cast<size_t>(precision) +
                static_cast<size_t>(longDouble ? kLongDoubleBufferExtra : kFloatBufferExtra);
  if (static_cast<size_t>(c.width) > size) size = static_cast<size_t>(c.width) + 2;
  HeapOrStack buffer(scratch, sizeof scratch, size);
  if (buffer.get() == nullptr) return true;

  const size_t specLen = static_cast<size_t>(specEnd - specBegin);
  char specStack[kSpecBufferSize];
  HeapOrStack directive(specStack, sizeof specStack, specLen + 1);
  if (directive.get() == nullptr) return true;
  for (size_t i = 0; i < specLen; ++i) directive.get()[i] = EngineTraits<CharT>::SpecChar(specBegin[i]);
  directive.get()[specLen] = '\0';

  // The platform reads a long double after L, q and ll alike; 'll' alone leaves the
  // caller's argument a double, so it is widened for the call.
  int n;
  if (c.Has(kModLongLong)) {
    n = FormatFloatValue(buffer.get(), size, directive.get(), c, precision,
                         longDouble ? longValue : static_cast<long double>(value));
  } else {
    n = FormatFloatValue(buffer.get(), size, directive.get(), c, precision, value);
  }
  if (n < 0 || static_cast<size_t>(n) >= size) return true;
  return EngineTraits<CharT>::WriteNarrow(out, buffer.get(), static_cast<size_t>(n));
}

}  // namespace bounded::format
