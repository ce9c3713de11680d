// The scanning engine, one template over the character type: the format drives a loop
// of literal matches and directives; each directive reads through the Reader and stores
// through the destination helpers (StringDest for every string destination).
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "bounded/common.h"
#include "bounded/scan/scan_dest.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_float.h"
#include "bounded/scan/scan_number.h"
#include "bounded/scan/scan_reader.h"
#include "bounded/scan/scan_spec.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

// Walks the variable arguments: a pointer per storing conversion, and a 32-bit capacity
// after each string destination.
class ArgCursor {
 public:
  explicit ArgCursor(va_list ap) { va_copy(ap_, ap); }
  ArgCursor(const ArgCursor&) = delete;
  ArgCursor& operator=(const ArgCursor&) = delete;
  ~ArgCursor() { va_end(ap_); }
  void* Pointer() { return va_arg(ap_, void*); }
  uint32_t Capacity() { return va_arg(ap_, unsigned int); }

 private:
  va_list ap_;
};

template <class Char>
class Scanner {
  using T = ScanTraits<Char>;

 public:
  Scanner(ScanSource* source, va_list ap) : in_(source), args_(ap) {}

  void Run(const Char* format) {
    f_ = format;
    while (*f_ != 0 && Step()) {
    }
  }

  // Values stored, or -1 when the input ended before anything was done, or -2 after a
  // format error or a null destination.
  int Outcome() const {
    if (in_.Last() == kEnd) return (stored_ == 0 && completed_ == 0) ? -1 : stored_;
    if (formatError_ || nullArgument_) return -2;
    return stored_;
  }

 private:
  // One element of the format; false stops the scan.
  bool Step() {
    const Int fc = T::Unit(*f_);
    if (T::IsSpace(fc)) {
      in_.Unget(SkipSpace());
      while (T::IsSpace(T::Unit(*f_))) ++f_;
      return true;
    }
    if (fc != '%') {
      const Int c = in_.Get();
      if (c != fc) {
        in_.Unget(c);
        return false;
      }
      ++f_;
      return true;
    }
    ++f_;
    ScanDirective d;
    if (!SecDecodeScanFlag(f_, d)) {
      formatError_ = 1;
      return false;
    }
    return Directive(d);
  }

  bool Directive(ScanDirective& d) {
    if (d.widthGiven && d.width < 1) return false;
    const Int raw = T::Unit(*f_);
    if (d.wideDest == 0) d.wideDest = (raw == 'C' || raw == 'S') ? 1 : -1;
    d.conv = d.convWritten = raw | 0x20;
    Int c = 0;
    if (d.conv != 'n') {
      c = (d.conv == 'c' || d.conv == '{') ? in_.Get() : SkipSpace();
      if (c == kEnd) return false;
    }
    switch (d.conv) {
      case 'c': case 's': case '{':
        if (!StringInput(d, c, raw)) return false;
        break;
      case 'p':
        d.numberWidth = kWidthInt;
        d.is64 = 1;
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
        ++f_;
        return true;
    }
    ++completed_;
    ++f_;
    return true;
  }

  Int SkipSpace() {
    Int c;
    do {
      c = in_.Get();
    } while (c != kEnd && T::IsSpace(c));
    return c;
  }

  void* TakePointer() {
    void* p = args_.Pointer();
    if (p == nullptr) nullArgument_ = 1;
    return p;
  }

  // %c, %s and %[.
  bool StringInput(ScanDirective& d, Int c, Int raw) {
    in_.Unget(c);
    if (raw == '{') return false;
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
      if (!BuildScanSet(f_, set_)) {
        out.Clear();
        return false;
      }
    }
    bool accepted = false;
    for (;;) {
      if (d.widthGiven && --d.width < 0) break;
      const Int ch = in_.Get();
      if (ch == kEnd) break;
      if (!Accepts(d.conv, ch)) {
        in_.Unget(ch);
        break;
      }
      accepted = true;
      if (d.suppress) continue;
      if (T::Put(in_, out, ch) == PutResult::kFull) {
        out.Clear();
        return false;
      }
    }
    if (!accepted) return false;
    if (d.suppress) return true;
    if (!isChar) out.Terminate();
    ++stored_;
    return true;
  }

  bool Accepts(Int conv, Int ch) const {
    if (conv == 's') return !T::IsStringSpace(ch);
    if (conv == '{') return set_.Match(ch);
    return true;
  }

  // %d %i %o %u %x %p.
  bool IntegerInput(ScanDirective& d, Int c) {
    in_.Unget(c);
    Int ch = in_.Get();
    if (ch == '+' || ch == '-') {
      d.negative = ch == '-';
      d.TakeWidth();
    } else {
      in_.Unget(ch);
    }
    if (d.conv == 'i') d.conv = 'd';
    if ((d.convWritten == 'x' || d.convWritten == 'i') && !ReadPrefix(d)) {
      return StoreInteger(d, 0);  // the width ended on the leading '0'
    }
    const DecodeNumber* table = d.conv == 'x' || d.conv == 'p' ? secDecodeNumberHex
                                : d.conv == 'o'                ? secDecodeNumberOctal
                                                               : secDecodeNumberDecimal;
    const DecodeNumber decode = table[d.is64 != 0];
    while (d.WidthLeft()) {
      ch = in_.Get();
      if (!IsDigitFor(d.conv, ch)) {
        in_.Unget(ch);
        break;
      }
      decode(d, ch);
      d.TakeWidth();
      d.digitSeen = 1;
    }
    const uint64_t value = secFinishNumber[d.is64 != 0](d);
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

  static bool IsDigitFor(Int conv, Int ch) {
    if (conv == 'x' || conv == 'p') return IsHexDigit(ch);
    if (conv == 'o') return IsOctalDigit(ch);
    return IsDecimalDigit(ch);
  }

  bool StoreInteger(const ScanDirective& d, uint64_t value) {
    if (d.suppress) return true;
    void* p = TakePointer();
    if (p == nullptr) return false;
    StoreUnsigned(p, value, d.is64 ? 8 : NumberWidthBytes(d.numberWidth));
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
    if (d.WidthLeft()) {
      const Int ch = in_.Get();
      if (ch == '.') {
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
    if (!T::ToDouble(text_.Text(), text_.Length(), v)) return false;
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

  Reader<Char> in_;
  ArgCursor args_;
  const Char* f_ = nullptr;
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
void ClearFirstDest(const Char* buffer, const Char* format, va_list ap) {
  using T = ScanTraits<Char>;
  if (format == nullptr) return;
  const Char* f = format;
  while (*f != 0 && *f != '%') ++f;
  if (*f == 0) return;
  ++f;
  ScanDirective d;
  if (!SecDecodeScanFlag(f, d)) return;
  const Int raw = T::Unit(*f);
  if (d.wideDest == 0) d.wideDest = (raw == 'C' || raw == 'S') ? 1 : -1;
  if (d.suppress) return;
  if (raw != 'c' && raw != 's' && raw != 'C' && raw != 'S' && raw != '[') return;
  if (raw == '[' && !ScanSetClosed(f)) return;
  if (buffer != nullptr && *buffer != 0 && raw != 's' && raw != 'S') return;
  ArgCursor args(ap);
  void* p = args.Pointer();
  const uint32_t capacity = args.Capacity();
  if (capacity == 0 || p == nullptr) return;
  StringDest(p, capacity, d.wideDest > 0, true).Clear();
}

template <class Char>
int RunScan(ScanSource* source, const Char* format, va_list ap) {
  if (source == nullptr || format == nullptr) return -1;
  int outcome;
  {
    Scanner<Char> scanner(source, ap);
    scanner.Run(format);
    outcome = scanner.Outcome();
  }  // text buffers cleared, scan-set table released
  FinishSource(source);
  return outcome;
}

}  // namespace bounded::scan
