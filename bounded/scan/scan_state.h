// What one scan keeps across its directives: the reader, the argument cursor, the
// counts behind the outcome, and the floating-point text and scan-set table that the
// conversion families reuse from one directive to the next.
#pragma once

#include <stdint.h>

#include "bounded/scan/scan_args.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_float_text.h"
#include "bounded/scan/scan_reader.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

template <class Char, bool kString>
struct ScanState {
  using T = ScanTraits<Char>;

  ScanState(ScanSource* source, va_list* list) : in(source), args(list) {}

  // The destination of a storing conversion; a null one stops the scan.
  BOUNDED_ALWAYS_INLINE void* TakePointer() {
    void* p = args.Pointer();
    if (p == nullptr) nullArgument = 1;
    return p;
  }

  // The first input character that is not whitespace (or the end), read before any
  // field begins.
  BOUNDED_ALWAYS_INLINE Int SkipSpace() {
    Int c;
    do {
      c = in.GetBeyondField();
    } while (c != kEnd && T::IsSpace(c));
    return c;
  }

  // Reading the character after a run measured in place and giving it back changes
  // nothing; only running into the end of the string is noted (at the end of the field
  // the reader says stop without reading). `left` is what Contiguous() offered.
  BOUNDED_ALWAYS_INLINE void NoteEndAfterRun(size_t n, size_t left) {
    if (n == left) in.Get();
  }

  Reader<Char, kString> in;
  ArgCursor args;
  int stored = 0;
  int completed = 0;
  int formatError = 0;
  int nullArgument = 0;
  FloatTextBuffer<Char> text;
  typename T::Set set;
};

}  // namespace bounded::scan
