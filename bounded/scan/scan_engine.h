// The scanning engine, one template over the character type: the format drives a loop
// of literal matches and directives, and each directive goes to its conversion family
// (scan_string.h, scan_integer.h, scan_float.h), which reads through the Reader and
// stores through the destination helpers.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "bounded/scan/scan_args.h"
#include "bounded_api/common.h"
#include "bounded/scan/scan_conversions.h"
#include "bounded/scan/scan_dest.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_errno.h"
#include "bounded/scan/scan_fast.h"
#include "bounded/scan/scan_float.h"
#include "bounded/scan/scan_format.h"
#include "bounded/scan/scan_integer.h"
#include "bounded/scan/scan_reader.h"
#include "bounded/scan/scan_state.h"
#include "bounded/scan/scan_string.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

template <class Char, bool kString>
class Scanner {
  using T = ScanTraits<Char>;

 public:
  Scanner(ScanSource* source, va_list* args) : s_(source, args) {}

  BOUNDED_ALWAYS_INLINE void Run(const Char* format) {
    const Char* f = format;  // a local, so that it stays in a register
    while (*f != 0 && Step(f)) {
    }
  }

  // Takes over from the fast front (scan_fast.h) where it stopped.
  void Resume(FastOutcome o, bool atEnd) {
    s_.in.Skip(o.read);
    if (atEnd) s_.in.NoteEnd();
    s_.stored = o.stored;
    s_.completed = o.completed;
  }

  void SyncSource() { s_.in.Sync(); }

  // Values stored, or -1 when the input ended before anything was done, or -2 after a
  // format error or a null destination.
  int Outcome() const {
    // Every stored value also completes its directive, so no directive completed means
    // nothing was done.
    if (s_.in.AtEnd()) return s_.completed == 0 ? -1 : s_.stored;
    if (s_.formatError || s_.nullArgument) return -2;
    return s_.stored;
  }

 private:
  // One element of the format; false stops the scan.
  BOUNDED_ALWAYS_INLINE bool Step(const Char*& f) {
    const Int fc = T::Unit(*f);
    if (T::IsSpace(fc)) {
      SkipInputSpace();
      while (T::IsSpace(T::Unit(*f))) ++f;
      return true;
    }
    if (fc != '%') {
      const Int c = s_.in.GetBeyondField();  // no field between directives
      if (c != fc) {
        s_.in.UngetBeyondField(c);
        return false;
      }
      ++f;
      return true;
    }
    ++f;
    ScanDirective d;
    if (!DecodeScanFlags(f, d)) {
      s_.formatError = 1;
      return false;
    }
    return Directive(d, f);
  }

  BOUNDED_ALWAYS_INLINE bool Directive(ScanDirective& d, const Char*& f) {
    if (d.widthGiven && d.width < 1) return false;
    const Int raw = T::Unit(*f);
    d.conv = d.convWritten = ConversionOf(raw);
    Int c = 0;
    if (d.conv != 'n') {
      c = (d.conv == 'c' || d.conv == kScanSetConversion) ? s_.in.GetBeyondField() : s_.SkipSpace();
      if (c == kEnd) return false;
    }
    switch (FamilyOf(d.conv)) {
      case Family::kString:
        if (!StringInput(s_, d, c, raw, f)) return false;
        break;
      case Family::kInteger:
        if (d.conv == 'p') {
          d.numberWidth = kWidthInt;
          d.value64 = 1;
        }
        if (!IntegerInput(s_, d, c)) return false;
        break;
      case Family::kFloat:
        if (!FloatInput(s_, d, c)) return false;
        break;
      case Family::kCount:
        if (!StoreCount(s_, d)) return false;
        break;
      case Family::kLiteral:
        // Matches itself (this is how %% reads a '%'); not a completed directive. A
        // format that ends after '%' matches nothing and is never stepped past.
        if (raw == 0 || c != raw) {
          s_.in.UngetBeyondField(c);
          s_.formatError = 1;
          return false;
        }
        ++f;
        return true;
    }
    s_.in.EndField();
    ++s_.completed;
    ++f;
    return true;
  }

  // Format whitespace: input whitespace is read up to the first other character, which
  // is given back. A memory string is walked in place.
  BOUNDED_ALWAYS_INLINE void SkipInputSpace() {
    if constexpr (kString) {
      const char* at = nullptr;
      const size_t left = s_.in.Contiguous(at);
      size_t n = 0;
      while (n < left && T::IsSpace(T::Load(at + n * T::kUnit))) ++n;
      s_.in.Skip(n);
      s_.NoteEndAfterRun(n, left);
    } else {
      s_.in.UngetBeyondField(s_.SkipSpace());
    }
  }

  ScanState<Char, kString> s_;
};

// SecClearDestBuf: the first directive of the format, when it is a string conversion
// that would have stored, gets an empty string.
template <class Char>
void ClearFirstDest(const Char* buffer, const Char* format, va_list* args) {
  using T = ScanTraits<Char>;
  if (format == nullptr) return;
  const Char* f = format;
  while (*f != 0 && *f != '%') ++f;
  if (*f == 0) return;
  ++f;
  ScanDirective d;
  if (!DecodeScanFlags(f, d)) return;
  const Int raw = T::Unit(*f);
  if (d.wideDest == 0) d.wideDest = (raw == 'C' || raw == 'S') ? 1 : -1;
  if (d.suppress) return;
  if (raw != 'c' && raw != 's' && raw != 'C' && raw != 'S' && raw != '[') return;
  if (raw == '[' && !ScanSetClosed(f)) return;
  if (buffer != nullptr && *buffer != 0 && raw != 's' && raw != 'S') return;
  ArgCursor cursor(args);
  void* p = cursor.Pointer();
  const uint32_t capacity = cursor.Capacity();
  if (capacity == 0 || p == nullptr) return;
  StringDest(p, capacity, d.wideDest > 0, true).Clear();
}

template <class Char, bool kString>
BOUNDED_ALWAYS_INLINE int Scan(ScanSource* source, const Char* format, va_list* args) {
  Scanner<Char, kString> scanner(source, args);
  scanner.Run(format);
  scanner.SyncSource();
  return scanner.Outcome();
}  // text buffers cleared, scan-set table released

// Files and streams: every read, refill and repositioning is a platform call.
template <class Char>
BOUNDED_NOINLINE int ScanStream(ScanSource* source, const Char* format, va_list* args) {
  const KeptErrno kept;
  const int outcome = Scan<Char, false>(source, format, args);
  FinishSource(source);
  return outcome;
}

// The general engine over a memory string, from where the fast front stopped: the
// caller's source, or (null) a string of an entry point's own, `bytes` bytes at `at`,
// whose source is set up only here, where the general engine needs one.
template <class Char>
BOUNDED_NOINLINE int ResumeScan(ScanSource* callers, const char* at, size_t bytes, const Char* f, va_list* args,
                                FastOutcome o, bool atEnd) {
  ScanSource own{};
  own.mode = SCAN_SOURCE_STRING;
  own.cur = at;
  own.remaining = bytes;
  Scanner<Char, true> scanner(callers != nullptr ? callers : &own, args);
  scanner.Resume(o, atEnd);
  scanner.Run(f);
  scanner.SyncSource();
  return scanner.Outcome();
}

// A memory string of `bytes` bytes at `at`: the fast front first, in a frame of its own
// with the position and the counts in registers; the general engine only for what the
// front does not read. `source` (null for an entry point's own string) is moved on
// as the general engine moves it.
template <class Char>
BOUNDED_ALWAYS_INLINE int FrontScanFrom(ScanSource* source, const char* at, size_t bytes, const Char* f, va_list* args,
                                        FastOutcome o, FastFlags g) {
  using T = ScanTraits<Char>;
  ArgCursor cursor(args);
  const size_t left = bytes / T::kUnit;
  for (;;) {
    o = FastFront(f, at, left, cursor, g, o);
    if (g.stopped || *f == 0) break;
    if (!FastFloatDirective(f, at, left, cursor, g, o)) {
      return ResumeScan(source, at, bytes, f, args, o, g.atEnd);
    }
    if (g.stopped || *f == 0) break;
  }
  if (source != nullptr) {
    source->cur += o.read * T::kUnit;
    source->remaining -= o.read * T::kUnit;
  }
  if (g.atEnd) return o.completed == 0 ? -1 : o.stored;  // as Scanner::Outcome()
  return g.nullArgument ? -2 : o.stored;
}

template <class Char>
BOUNDED_NOINLINE int FrontScan(ScanSource* source, const char* at, size_t bytes, const Char* format, va_list* args) {
  return FrontScanFrom(source, at, bytes, format, args, FastOutcome{}, FastFlags{});
}

// An entry point's own string of `bytes` bytes at `at` from `f` on, after a front that
// left the state `o`.
template <class Char>
BOUNDED_NOINLINE int ContinueFrontScan(const char* at, size_t bytes, const Char* f, va_list* args, FastOutcome o,
                                       bool atEnd) {
  FastFlags g;
  g.atEnd = atEnd;
  return FrontScanFrom<Char>(nullptr, at, bytes, f, args, o, g);
}

// The string entry points' engine: `bytes` bytes at `at`, no source of the caller's.
template <class Char>
int ScanMemory(const char* at, size_t bytes, const Char* format, va_list* args) {
  // A format that starts with what the front does not read goes straight on.
  return FastElement(format) ? FrontScan<Char>(nullptr, at, bytes, format, args)
                             : ResumeScan<Char>(nullptr, at, bytes, format, args, FastOutcome{}, false);
}

template <class Char>
int RunScan(ScanSource* source, const Char* format, va_list* args) {
  if (source == nullptr || format == nullptr) return -1;
  if (source->mode == SCAN_SOURCE_STRING) {
    return FastElement(format) ? FrontScan(source, source->cur, source->remaining, format, args)
                               : ResumeScan(source, source->cur, source->remaining, format, args, FastOutcome{}, false);
  }
  return ScanStream(source, format, args);
}

}  // namespace bounded::scan
