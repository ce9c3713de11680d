// The printf engine, one template for both character widths. The parser walks the
// state table over the format; each conversion produces a text (integer digits, a
// character, a string or the platform's floating-point text); the writer puts it out
// within the capacity.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <string.h>
#include <wchar.h>

#include <type_traits>

#include "bounded/common.h"
#include "bounded/format/format_conversion.h"
#include "bounded/format/format_float.h"
#include "bounded/format/format_integer.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_traits.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

template <typename CharT>
class Engine {
  using Traits = EngineTraits<CharT>;

 public:
  Engine(CharT* dest, int count, const CharT* format, va_list* args)
      : out_(dest, count), fmt_(format), args_(args) {}

  int Run() {
    State state = kNormal;
    while (*fmt_ != CharT(0) && !out_.Overflowed()) {
      // What the table does from Normal and Type, without a lookup per character:
      // ordinary text up to the next '%', which starts a conversion.
      while (state == kNormal || state == kType) {
        WriteLiteralRun();
        if (*fmt_ == CharT(0) || out_.Overflowed()) return Finish(state);
        StartConversion();
        state = ParseCommonSpec();
        if (state == kInvalid) return out_.FormatError();
      }
      const CharT ch = *fmt_++;
      const State previous = state;
      state = NextState(state, ClassOf(ch));
      switch (state) {
        case kNormal:
          WriteLiteral();
          break;
        case kPercent:
          --fmt_;
          StartConversion();
          state = ParseCommonSpec();
          if (state == kInvalid) return out_.FormatError();
          break;
        case kFlag:
          SetFlag(ch);
          break;
        case kWidth:
          if (!ParseWidth(ch, previous)) return out_.FormatError();
          break;
        case kDot:
          conv_.precision = 0;
          break;
        case kPrecision:
          if (!ParsePrecision(ch)) return out_.FormatError();
          break;
        case kSize:
          state = ApplySize(ch);
          break;
        case kType:
          if (!Convert(ch)) return out_.FormatError();
          break;
        case kInvalid:
          return out_.FormatError();
      }
    }
    return Finish(state);
  }

  // At the end of the format, or when the output overran.
  int Finish(State state) {
    if (!out_.Overflowed() && state != kNormal && state != kType) return out_.FormatError();
    return out_.Finish();
  }

 private:
  static unsigned DigitValue(CharT ch) {
    return static_cast<unsigned>(static_cast<std::make_unsigned_t<CharT>>(ch)) - 0x30u;
  }

  // The common shape %[flags][width][.precision][modifiers]type in one pass, with the
  // transitions and actions of the table. It stops before the first character it does
  // not expect and leaves that one to the table, in the state reached so far; a digit
  // that would pass the limit is left there too, so the table reports it.
  __attribute__((always_inline)) State ParseCommonSpec() {
    CharT ch = *fmt_;
    if (ClassOf(ch) == kClassType) {  // the plain "%d", "%s"
      ++fmt_;
      return Convert(ch) ? kType : kInvalid;
    }
    State state = kPercent;
    for (uint32_t bit = FlagBitOf(ch); bit != 0; bit = FlagBitOf(ch)) {
      conv_.flags |= bit;
      ch = *++fmt_;
      state = kFlag;
    }
    if (DigitValue(ch) < 10) {
      int width = 0;
      do {
        if (width > kMaxBeforeDigit) break;
        width = width * 10 + static_cast<int>(DigitValue(ch));
        ch = *++fmt_;
      } while (DigitValue(ch) < 10);
      conv_.width = width;
      state = kWidth;
      if (DigitValue(ch) < 10) return state;
    }
    if (ch == CharT('.')) {
      conv_.precision = 0;
      state = kDot;
      ch = *++fmt_;
      if (DigitValue(ch) < 10) {
        int precision = 0;
        do {
          if (precision > kMaxBeforeDigit) break;
          precision = precision * 10 + static_cast<int>(DigitValue(ch));
          ch = *++fmt_;
        } while (DigitValue(ch) < 10);
        conv_.precision = precision;
        state = kPrecision;
        if (DigitValue(ch) < 10) return state;
      }
    }
    CharClass cls = ClassOf(ch);
    while (cls == kClassSize && ch != CharT('I')) {
      ++fmt_;
      ApplySize(ch);
      ch = *fmt_;
      cls = ClassOf(ch);
      state = kSize;
    }
    if (cls != kClassType) return state;
    ++fmt_;
    return Convert(ch) ? kType : kInvalid;
  }

  // The character just read and the ordinary text after it, up to the next '%'.
  void WriteLiteral() {
    out_.Put(fmt_[-1]);
    WriteLiteralRun();
  }

  // Ordinary text from the current position up to the next '%'.
  void WriteLiteralRun() {
    fmt_ = out_.WriteUntil(fmt_, [](CharT c) { return EndsLiteral(c); });
  }

  // At the '%' that starts a conversion: fresh attributes.
  void StartConversion() {
    specBegin_ = fmt_++;
    conv_.Reset();
  }

  void SetFlag(CharT ch) { conv_.flags |= FlagBitOf(ch); }

  bool ParseWidth(CharT ch, State previous) {
    if (ch == CharT('*')) {
      const int value = args_.Next<int>();
      conv_.widthFromArg = true;
      unsigned magnitude = static_cast<unsigned>(value);
      if (value < 0) {
        conv_.flags |= kLeft;
        magnitude = 0u - magnitude;
      }
      if (magnitude > static_cast<unsigned>(kMaxWidthPrecision)) return false;
      conv_.width = static_cast<int>(magnitude);
      return true;
    }
    if (conv_.widthFromArg) return true;
    if (previous != kWidth) conv_.width = 0;
    if (conv_.width > kMaxBeforeDigit) return false;
    conv_.width = conv_.width * 10 + static_cast<int>(ch - CharT('0'));
    return true;
  }

  bool ParsePrecision(CharT ch) {
    if (ch == CharT('*')) {
      const int value = args_.Next<int>();
      conv_.precisionFromArg = true;
      if (value > kMaxWidthPrecision) return false;
      conv_.precision = value < 0 ? -1 : value;
      return true;
    }
    if (conv_.precisionFromArg) return true;
    if (conv_.precision > kMaxBeforeDigit) return false;
    conv_.precision = conv_.precision * 10 + static_cast<int>(ch - CharT('0'));
    return true;
  }

  // Returns the state to continue in: kSize, or kNormal when an 'I' is not a modifier.
  State ApplySize(CharT ch) {
    switch (ch) {
      case 'h':
        if (*fmt_ == CharT('h')) {
          ++fmt_;
          conv_.flags |= kModChar;
        } else {
          conv_.flags |= kModShort;
        }
        break;
      case 'l':
        if (*fmt_ == CharT('l')) {
          ++fmt_;
          conv_.flags |= kModLongLong;
        } else {
          conv_.flags |= kModLong;
        }
        break;
      case 'L':
      case 'q': conv_.flags |= kModLongDouble | kModLongLong; break;
      case 'w': conv_.flags |= kModWide; break;
      case 'j': conv_.flags |= kModIntMax; break;
      case 't': conv_.flags |= kModPtrDiff; break;
      case 'z':
      case 'Z': conv_.flags |= kModSize; break;
      case 'I': return ApplyI();
      default: break;  // 'N'
    }
    return kSize;
  }

  State ApplyI() {
    conv_.flags |= kModInt64;
    const CharT next = fmt_[0];
    if (next == CharT('3') && fmt_[1] == CharT('2')) {
      fmt_ += 2;
      conv_.flags &= ~kModInt64;
    } else if (next == CharT('6') && fmt_[1] == CharT('4')) {
      fmt_ += 2;
    } else if (next != CharT('d') && next != CharT('i') && next != CharT('o') &&
               next != CharT('u') && next != CharT('x') && next != CharT('X')) {
      // Not a modifier after all: the 'I' is text and the conversion is dropped.
      out_.Put(CharT('I'));
      return kNormal;
    }
    return kSize;
  }

  __attribute__((always_inline)) bool Convert(CharT ch) {
    if (ch == CharT('d')) {  // by far the most common: no jump table for it
      conv_.flags |= kSigned;
      return ConvertInteger(10, kLowerDigits);
    }
    switch (ch) {
      case 'c': return ConvertChar(false);
      case 'C': return ConvertChar(true);
      case 's': return ConvertString(false);
      case 'S': return ConvertString(true);
      case 'd':
      case 'i':
        conv_.flags |= kSigned;
        return ConvertInteger(10, kLowerDigits);
      case 'u': return ConvertInteger(10, kLowerDigits);
      case 'o':
        if (conv_.Has(kAlternate)) conv_.flags |= kForceOctal;
        return ConvertInteger(8, kLowerDigits);
      case 'x': return ConvertHex(kLowerDigits);
      case 'X': return ConvertHex(kUpperDigits);
      case 'p':
        conv_.flags |= kAlternate | kPointer | kModInt64;
        conv_.precision = 0;
        SetHexPrefix(kLowerDigits);
        return ConvertInteger(16, kLowerDigits);
      default:  // e E f F g G
        return ConvertFloat(out_, conv_, args_, specBegin_, fmt_, scratch_);
    }
  }

  void SetHexPrefix(const char* table) {
    conv_.prefix[0] = '0';
    conv_.prefix[1] = table[16];
    conv_.prefixLen = 2;
  }

  bool ConvertHex(const char* table) {
    if (conv_.Has(kAlternate)) SetHexPrefix(table);
    return ConvertInteger(16, table);
  }

  __attribute__((always_inline)) bool ConvertInteger(unsigned radix, const char* table) {
    const uint64_t value = TakeInteger(conv_, args_);
    if constexpr (sizeof(CharT) == 1) {
      if (value != 0 && conv_.precision == -1 && !conv_.Has(kForceOctal | kPointer) &&
          WriteIntegerInPlace(value, radix, table)) {
        return true;
      }
    }
    const NarrowText text = IntegerText(conv_, value, radix, table, scratch_);
    return Emit(text.text, text.len);
  }

  // The usual integer field (digits only, no precision) laid out straight into the
  // destination when all of it fits: the same padding, prefix and digits as Emit.
  __attribute__((always_inline)) bool WriteIntegerInPlace(uint64_t value, unsigned radix, const char* table) {
    SetSignPrefix(conv_);
    // Everything is read before the first character is stored (stores may alias).
    const uint32_t flags = conv_.flags;
    const size_t prefix = static_cast<size_t>(conv_.prefixLen);
    const char prefix0 = conv_.prefix[0];
    const char prefix1 = conv_.prefix[1];
    const size_t width = static_cast<size_t>(conv_.width);
    const size_t digits = DigitCount(value, radix);
    const size_t padding = width > digits + prefix ? width - digits - prefix : 0;
    CharT* p = out_.Reserve(digits + prefix + padding);
    if (p == nullptr) return false;
    const bool left = (flags & kLeft) != 0;
    const bool zero = (flags & kZeroPad) != 0;
    if (padding != 0 && !left && !zero) p = FillShort(p, ' ', padding);
    if (prefix != 0) {
      *p++ = prefix0;
      if (prefix == 2) *p++ = prefix1;
    }
    if (padding != 0 && !left && zero) p = FillShort(p, '0', padding);
    GenerateDigits(p + digits, value, radix, table);
    if (padding != 0 && left) FillShort(p + digits, ' ', padding);
    return true;
  }

  // Padding of a field is mostly a few characters: those by overlapping stores of a
  // repeated byte that stay inside [p, p + n), inline; longer padding out of line.
  __attribute__((always_inline)) static char* FillShort(char* p, char c, size_t n) {
    if (n == 0) return p;
    if (n >= 4 && n <= 8) {
      const uint32_t pattern = 0x01010101u * static_cast<unsigned char>(c);
      memcpy(p, &pattern, 4);
      memcpy(p + n - 4, &pattern, 4);
    } else if (n < 4) {
      p[0] = c;
      p[n / 2] = c;
      p[n - 1] = c;
    } else {
      FillLong(p, c, n);
    }
    return p + n;
  }

  static void FillLong(char* p, char c, size_t n) {
    if (n > 16) {
      memset(p, c, n);
      return;
    }
    const uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(c);
    memcpy(p, &pattern, 8);
    memcpy(p + n - 8, &pattern, 8);
  }

  __attribute__((always_inline)) bool ConvertChar(bool upper) {
    const int value = args_.Next<int>();
    conv_.flags &= ~kZeroPad;
    if (Traits::CharIsWide(conv_, upper)) {
      const wchar_t wc = static_cast<wchar_t>(static_cast<uint32_t>(value));
      return Emit(&wc, 1);
    }
    const char c = static_cast<char>(value);
    return Emit(&c, 1);
  }

  __attribute__((always_inline)) bool ConvertString(bool upper) {
    conv_.flags &= ~kZeroPad;
    if (Traits::StringIsWide(conv_, upper)) {
      const wchar_t* text = args_.Next<const wchar_t*>();
      if (text == nullptr) text = kNullWideString;
      size_t len = 0;
      if (conv_.precision != 0) {
        // An absent precision (-1) bounds the scan at 4294967295 characters.
        len = wcsnlen(text, static_cast<uint32_t>(conv_.precision));
        if (len > BOUNDED_MAX_WIDE_DEST_LEN) len = 0;
      }
      return Emit(text, len);
    }
    const char* text = args_.Next<const char*>();
    if (text == nullptr) text = kNullString;
    size_t len = 0;
    if constexpr (sizeof(CharT) == 1) {
      if (conv_.precision == -1 && conv_.width == 0) {  // the plain "%s": just the text
        len = strlen(text);
        if (len <= BOUNDED_MAX_DEST_LEN) out_.Write(text, len);
        return true;
      }
    }
    if (conv_.precision == -1) {
      len = strlen(text);
      if (len > BOUNDED_MAX_DEST_LEN) len = 0;
    } else if (conv_.precision != 0) {
      len = strnlen(text, static_cast<size_t>(conv_.precision));
    }
    return Emit(text, len);
  }

  // Padding, prefix, zeros, text, trailing padding. The width counts the text's own
  // characters, whatever width they are.
  template <typename TextChar>
  bool Emit(const TextChar* text, size_t len) {
    const ptrdiff_t padding = static_cast<ptrdiff_t>(conv_.width) -
                              static_cast<ptrdiff_t>(len) - conv_.prefixLen;
    const bool left = conv_.Has(kLeft);
    const bool zero = conv_.Has(kZeroPad);
    if (!left && !zero && padding > 0) out_.Fill(CharT(' '), static_cast<size_t>(padding));
    for (int i = 0; i < conv_.prefixLen; ++i) {
      out_.Put(static_cast<CharT>(static_cast<unsigned char>(conv_.prefix[i])));
    }
    if (zero && !left && padding > 0) out_.Fill(CharT('0'), static_cast<size_t>(padding));
    bool converted;
    if constexpr (sizeof(TextChar) == 1) {
      converted = Traits::WriteNarrow(out_, text, len);
    } else {
      converted = Traits::WriteWide(out_, text, len);
    }
    if (!converted) return false;
    if (left && padding > 0) out_.Fill(CharT(' '), static_cast<size_t>(padding));
    return true;
  }

  Writer<CharT> out_;
  const CharT* fmt_;
  const CharT* specBegin_ = nullptr;
  ArgList args_;
  Conversion conv_;  // reset at each '%' before use
  char scratch_[kNumberBufferSize];
};

template <typename CharT>
int FormatInto(CharT* dest, int count, const CharT* format, va_list* args) {
  // No capacity means no position to write even the terminator.
  if (dest == nullptr || count < 1) return -1;
  if (format == nullptr) {
    dest[0] = CharT(0);
    return -1;
  }
  return Engine<CharT>(dest, count, format, args).Run();
}

}  // namespace bounded::format
