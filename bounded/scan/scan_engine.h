// The scanning engine, one template over the character type: the format drives a loop
// of literal matches and directives; each directive reads through the Reader and stores
// through the destination helpers (StringDest for every string destination).
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "bounded/common.h"
#include "bounded/scan/scan_dest.h"
#include "bounded/scan/scan_errno.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_float.h"
#include "bounded/scan/scan_number.h"
#include "bounded/scan/scan_reader.h"
#include "bounded/scan/scan_run.h"
#include "bounded/scan/scan_format.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

// Walks the variable arguments: a pointer per storing conversion, and a 32-bit capacity
// after each string destination. The list is the entry point's (its copy, or its own
// va_start), reached by pointer whatever type va_list is.
class ArgCursor {
 public:
  explicit ArgCursor(va_list* args) : args_(args) {}
  void* Pointer() { return va_arg(*args_, void*); }
  uint32_t Capacity() { return va_arg(*args_, unsigned int); }

 private:
  va_list* args_;
};

template <class Char, bool kString>
class Scanner {
  using T = ScanTraits<Char>;

 public:
  Scanner(ScanSource* source, va_list* args) : in_(source), args_(args) {}

  void Run(const Char* format) {
    const Char* f = format;  // a local, so that it stays in a register
    while (*f != 0 && Step(f)) {
    }
  }

  void SyncSource() { in_.Sync(); }

  // Values stored, or -1 when the input ended before anything was done, or -2 after a
  // format error or a null destination.
  int Outcome() const {
    // Every stored value also completes its directive, so no directive completed means
    // nothing was done.
    if (in_.AtEnd()) return completed_ == 0 ? -1 : stored_;
    if (formatError_ || nullArgument_) return -2;
    return stored_;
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
      const Int c = in_.Get();
      if (c != fc) {
        in_.Unget(c);
        return false;
      }
      ++f;
      return true;
    }
    ++f;
    ScanDirective d;
    if (!DecodeScanFlags(f, d)) {
      formatError_ = 1;
      return false;
    }
    return Directive(d, f);
  }

  BOUNDED_ALWAYS_INLINE bool Directive(ScanDirective& d, const Char*& f) {
    if (d.widthGiven && d.width < 1) return false;
    const Int raw = T::Unit(*f);
    d.conv = d.convWritten = static_cast<uint32_t>(raw | 0x20);
    Int c = 0;
    if (d.conv != 'n') {
      c = (d.conv == 'c' || d.conv == '{') ? in_.Get() : SkipSpace();
      if (c == kEnd) return false;
    }
    switch (d.conv) {
      case 'c': case 's': case '{':
        if (!StringInput(d, c, raw, f)) return false;
        break;
      case 'p':
        d.numberWidth = kWidthInt;
        d.value64 = 1;
        [[fallthrough]];
      case 'd': case 'i': case 'o': case 'u': case 'x':
        if (!IntegerInput(d, c)) return false;
        break;
      case 'e': case 'f': case 'g':
        if (!FloatInput(d, c)) return false;
        break;
      case 'n':
        if (!StoreCount(d)) return false;
        break;
      default:
        // Matches itself (this is how %% reads a '%'); not a completed directive. A
        // format that ends after '%' matches nothing and is never stepped past.
        if (raw == 0 || c != raw) {
          in_.Unget(c);
          formatError_ = 1;
          return false;
        }
        ++f;
        return true;
    }
    ++completed_;
    ++f;
    return true;
  }

  // Format whitespace: input whitespace is read up to the first other character, which
  // is given back. A memory string is walked in place.
  BOUNDED_ALWAYS_INLINE void SkipInputSpace() {
    if constexpr (Reader<Char, kString>::InMemory()) {
      const char* at = nullptr;
      const size_t left = in_.Contiguous(at);
      size_t n = 0;
      while (n < left && T::IsSpace(T::Load(at + n * T::kUnit))) ++n;
      in_.Skip(n);
      if (n == left) in_.Get();  // notes the end of input
    } else {
      in_.Unget(SkipSpace());
    }
  }

  BOUNDED_ALWAYS_INLINE Int SkipSpace() {
    Int c;
    do {
      c = in_.Get();
    } while (c != kEnd && T::IsSpace(c));
    return c;
  }

  BOUNDED_ALWAYS_INLINE void* TakePointer() {
    void* p = args_.Pointer();
    if (p == nullptr) nullArgument_ = 1;
    return p;
  }

  // %c, %s and %[.
  bool StringInput(ScanDirective& d, Int c, Int raw, const Char*& f) {
    in_.Unget(c);
    if (raw == '{') return false;
    if (d.wideDest == 0) d.wideDest = (raw == 'C' || raw == 'S') ? 1 : -1;  // only strings care
    const bool isChar = d.conv == 'c';
    if (isChar && !d.widthGiven) {
      d.width = 1;
      d.widthGiven = 1;
    }
    StringDest out;
    if (!d.suppress) {
      void* p = TakePointer();
      if (p == nullptr) return false;
      const uint32_t capacity = args_.Capacity();
      const bool wide = d.wideDest > 0;
      if (capacity == 0 || capacity > (wide ? BOUNDED_MAX_WIDE_DEST_LEN : BOUNDED_MAX_DEST_LEN)) return false;
      out = StringDest(p, capacity, wide, !isChar);
    }
    if (d.conv == '{') {
      if (!set_.Ready()) return false;
      if (!BuildScanSet(f, set_)) {
        out.Clear();
        return false;
      }
    }
    const Taken taken = SameWidthRun(d, out) ? Taken::kSome : CharLoop(d, out);
    if (taken == Taken::kFull) {
      out.Clear();  // the value did not fit: an empty string, and the scan stops
      return false;
    }
    if (taken == Taken::kNothing) return false;
    if (d.suppress) return true;
    if (!isChar) out.Terminate();
    ++stored_;
    return true;
  }

  enum class Taken { kNothing, kSome, kFull };

  // One character at a time: width, acceptance, and the store through the destination.
  __attribute__((noinline)) Taken CharLoop(ScanDirective& d, StringDest& out) {
    Taken taken = Taken::kNothing;
    for (;;) {
      if (d.widthGiven && --d.width < 0) break;
      const Int ch = in_.Get();
      if (ch == kEnd) break;
      if (!Accepts(d.conv, ch)) {
        in_.Unget(ch);
        break;
      }
      taken = Taken::kSome;
      if (!d.suppress && T::Put(in_, out, ch) == PutResult::kFull) return Taken::kFull;
    }
    return taken;
  }

  // Fast path for a memory string into a destination of the input's own width: the
  // run of accepted characters is measured in place and, when it fits whole, stored
  // with one block copy. Anything else is left to the character loop.
  BOUNDED_ALWAYS_INLINE bool SameWidthRun(ScanDirective& d, StringDest& out) {
    if (!Reader<Char, kString>::InMemory() || d.suppress || out.Wide() != (sizeof(Char) != 1)) return false;
    const char* at = nullptr;
    const size_t left = in_.Contiguous(at);
    const size_t avail = d.widthGiven && static_cast<size_t>(d.width) < left ? static_cast<size_t>(d.width) : left;
    const size_t n = d.conv == 'c' ? avail : d.conv == 's' ? AcceptedRun<false>(at, avail) : AcceptedRun<true>(at, avail);
    if (n == 0 || !out.PutBlock(at, n)) return false;
    in_.Skip(n);
    if (d.widthGiven) d.width -= static_cast<int>(n);
    // The character after the run would be read and given back; only running into
    // the end of the string is noted.
    if (n == left && (!d.widthGiven || d.width > 0)) in_.Get();
    return true;
  }

  template <bool kSet>
  BOUNDED_ALWAYS_INLINE size_t AcceptedRun(const char* at, size_t avail) const {
    if constexpr (!kSet && sizeof(Char) == 1) return NonSpaceRun(at, avail);
    size_t n = 0;
    while (n < avail && (kSet ? set_.Match(T::Load(at + n * T::kUnit)) : !T::IsStringSpace(T::Load(at + n * T::kUnit)))) ++n;
    return n;
  }

  bool Accepts(Int conv, Int ch) const {
    if (conv == 's') return !T::IsStringSpace(ch);
    if (conv == '{') return set_.Match(ch);
    return true;
  }

  // %d %i %o %u %x %p.
  BOUNDED_ALWAYS_INLINE bool IntegerInput(ScanDirective& d, Int c) {
    // c is the next character: given back and read again, it is the sign or not.
    if (c == '+' || c == '-') {
      d.negative = c == '-';
      d.TakeWidth();
    } else {
      in_.Unget(c);
    }
    if (d.conv == 'i') d.conv = 'd';
    if ((d.convWritten == 'x' || d.convWritten == 'i') && !ReadPrefix(d)) {
      return StoreInteger(d, 0);  // the width ended on the leading '0'
    }
    ReadDigits(d);
    const uint64_t value = d.value64 ? FinishNumber64(d) : FinishNumber(d);
    if (!d.digitSeen) return false;
    return StoreInteger(d, value);
  }

  // A leading 0 or 0x of %x and %i; false when the '0' used up the width.
  bool ReadPrefix(ScanDirective& d) {
    Int ch = in_.Get();
    if (ch != '0') {
      in_.Unget(ch);
      return true;
    }
    if (d.widthGiven && d.width == 0) {
      in_.Unget(ch);
      return true;
    }
    d.TakeWidth();
    if (d.widthGiven && d.width == 0) return false;
    ch = in_.Get();
    if (ch == 'x' || ch == 'X') {
      d.TakeWidth();
      d.conv = 'x';
    } else {
      in_.Unget(ch);
      d.digitSeen = 1;
      if (d.convWritten == 'i') d.conv = 'o';
    }
    return true;
  }

  // The digits of one base into the accumulator of the 64-bit flag, kept in a local so
  // that it stays in a register. A memory string is measured in place, the leading
  // digits without the overflow test that they cannot reach; other sources go
  // character by character.
  template <class Base, bool k64>
  BOUNDED_ALWAYS_INLINE void DigitLoop(ScanDirective& d) {
    uint64_t& field = k64 ? d.accumulator64 : d.accumulator;
    uint64_t a = field;
    int over = d.beyondMax;
    int width = d.width;
    const bool limited = d.widthGiven != 0;
    bool seen = false;
    if constexpr (Reader<Char, kString>::InMemory()) {
      const char* at = nullptr;
      const size_t left = in_.Contiguous(at);
      const size_t avail = limited && static_cast<size_t>(width) < left ? static_cast<size_t>(width) : left;
      size_t n = 0;
      // The accumulator is 0 here: nothing before the digit loop adds to it.
      const size_t unchecked = avail < Base::kUncheckedDigits ? avail : Base::kUncheckedDigits;
      uint64_t v = 0;
      while (n < unchecked && (v = Base::Value(T::Load(at + n * T::kUnit))) < Base::kRadix) {
        a = a * Base::kRadix + v;
        ++n;
      }
      if (n == unchecked) {
        while (n < avail && (v = Base::Value(T::Load(at + n * T::kUnit))) < Base::kRadix) {
          Base::Step(a, v, over);
          ++n;
        }
      }
      in_.Skip(n);
      width -= limited ? static_cast<int>(n) : 0;
      seen = n != 0;
      // Reading the non-digit after the run and giving it back changes nothing; only
      // running into the end of the string is noted.
      if (n == left && (!limited || width > 0)) in_.Get();
    } else {
      while (!limited || width > 0) {
        const Int ch = in_.Get();
        const uint64_t v = Base::Value(ch);
        if (v >= Base::kRadix) {
          in_.Unget(ch);
          break;
        }
        Base::Step(a, v, over);
        width -= limited;
        seen = true;
      }
    }
    field = a;
    d.beyondMax = over;
    d.width = width;
    d.digitSeen |= seen;
  }

  // Each base and accumulator is its own instantiation, so that the decoder inlines.
  BOUNDED_ALWAYS_INLINE void ReadDigits(ScanDirective& d) {
    const bool value64 = d.value64 != 0;
    if (d.conv == 'x' || d.conv == 'p') {
      value64 ? DigitLoop<HexBase, true>(d) : DigitLoop<HexBase, false>(d);
    } else if (d.conv == 'o') {
      value64 ? DigitLoop<OctalBase, true>(d) : DigitLoop<OctalBase, false>(d);
    } else {
      value64 ? DigitLoop<DecimalBase, true>(d) : DigitLoop<DecimalBase, false>(d);
    }
  }

  BOUNDED_ALWAYS_INLINE bool StoreInteger(const ScanDirective& d, uint64_t value) {
    if (d.suppress) return true;
    void* p = TakePointer();
    if (p == nullptr) return false;
    StoreUnsigned(p, value, d.value64 ? 8 : NumberWidthBytes(d.numberWidth));
    ++stored_;
    return true;
  }

  // %n: the count follows the number width only.
  bool StoreCount(const ScanDirective& d) {
    if (d.suppress) return true;
    void* p = TakePointer();
    if (p == nullptr) return false;
    StoreUnsigned(p, static_cast<uint32_t>(in_.Count()), NumberWidthBytes(d.numberWidth));
    return true;
  }

  // %e %f %g: sign, digits, fraction and exponent collected as text for strtod.
  bool FloatInput(ScanDirective& d, Int c) {
    in_.Unget(c);
    text_.Reset();
    if (!FloatSign(d) || !FloatDigits(d)) return false;
    bool hasPoint = false;
    if (d.WidthLeft()) {
      const Int ch = in_.Get();
      if (ch == '.') {
        hasPoint = true;
        d.TakeWidth();
        if (!text_.Append('.') || !FloatDigits(d)) return false;
      } else {
        in_.Unget(ch);
      }
    }
    if (d.digitSeen && d.WidthLeft()) {
      const Int ch = in_.Get();
      if (ch == 'e' || ch == 'E') {
        d.TakeWidth();
        if (!text_.Append('e') || !FloatSign(d) || !FloatDigits(d)) return false;
      } else {
        in_.Unget(ch);
      }
    }
    text_.Terminate();
    if (!d.digitSeen) return false;
    if (d.suppress) return true;
    void* p = TakePointer();
    if (p == nullptr) return false;
    double v = 0;
    if (!T::ToDouble(text_.Text(), text_.Length(), hasPoint, v)) return false;
    if (d.numberWidth >= kWidthLong) {
      memcpy(p, &v, sizeof v);
    } else {
      const float x = static_cast<float>(v);
      memcpy(p, &x, sizeof x);
    }
    ++stored_;
    return true;
  }

  bool FloatSign(ScanDirective& d) {
    if (!d.WidthLeft()) return true;
    const Int ch = in_.Get();
    if (ch != '+' && ch != '-') {
      in_.Unget(ch);
      return true;
    }
    d.TakeWidth();
    return ch == '+' || text_.Append('-');
  }

  bool FloatDigits(ScanDirective& d) {
    while (d.WidthLeft()) {
      const Int ch = in_.Get();
      if (!IsDecimalDigit(ch)) {
        in_.Unget(ch);
        break;
      }
      d.TakeWidth();
      d.digitSeen = 1;
      if (!text_.Append(static_cast<Char>(ch))) return false;
    }
    return true;
  }

  Reader<Char, kString> in_;
  ArgCursor args_;
  int stored_ = 0;
  int completed_ = 0;
  int formatError_ = 0;
  int nullArgument_ = 0;
  FloatTextBuffer<Char> text_;
  typename T::Set set_;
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

template <class Char>
int RunScan(ScanSource* source, const Char* format, va_list* args) {
  if (source == nullptr || format == nullptr) return -1;
  if (source->mode == SCAN_SOURCE_STRING) return Scan<Char, true>(source, format, args);
  // Files and streams: every read, refill and repositioning is a platform call.
  const KeptErrno kept;
  const int outcome = Scan<Char, false>(source, format, args);
  FinishSource(source);
  return outcome;
}

}  // namespace bounded::scan
