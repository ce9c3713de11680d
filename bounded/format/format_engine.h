// The printf engine, one template for both character widths. The parser walks the
// state table over the format; each conversion produces a text (integer digits, a
// character, a string or the platform's floating-point text); the writer puts it out
// within the capacity.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <string.h>
#include <wchar.h>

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
  Engine(CharT* dest, int count, const CharT* format, va_list args)
      : out_(dest, count), fmt_(format), args_(args) {}

  int Run() {
    State state = kNormal;
    while (*fmt_ != CharT(0) && !out_.Overflowed()) {
      const CharT ch = *fmt_++;
      const State previous = state;
      state = NextState(state, ClassOf(ch));
      switch (state) {
        case kNormal:
          WriteLiteral();
          break;
        case kPercent:
          conv_.Reset();
          specBegin_ = fmt_ - 1;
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
    if (!out_.Overflowed() && state != kNormal && state != kType) return out_.FormatError();
    return out_.Finish();
  }

 private:
  // The character just read and the ordinary text after it, up to the next '%'.
  void WriteLiteral() {
    const CharT* start = fmt_ - 1;
    while (*fmt_ != CharT(0) && *fmt_ != CharT('%')) ++fmt_;
    out_.Write(start, static_cast<size_t>(fmt_ - start));
  }

  void SetFlag(CharT ch) {
    switch (ch) {
      case '+': conv_.flags |= kSign; break;
      case ' ': conv_.flags |= kSpace; break;
      case '-': conv_.flags |= kLeft; break;
      case '0': conv_.flags |= kZeroPad; break;
      case '#': conv_.flags |= kAlternate; break;
      default: break;
    }
  }

  bool ParseWidth(CharT ch, State previous) {
    if (ch == CharT('*')) {
      const int value = va_arg(args_.ap, int);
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
      const int value = va_arg(args_.ap, int);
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

  bool Convert(CharT ch) {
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

  bool ConvertInteger(unsigned radix, const char* table) {
    const uint64_t value = TakeInteger(conv_, args_);
    const NarrowText text = IntegerText(conv_, value, radix, table, scratch_);
    return Emit(text.text, text.len);
  }

  bool ConvertChar(bool upper) {
    const int value = va_arg(args_.ap, int);
    conv_.flags &= ~kZeroPad;
    if (Traits::CharIsWide(conv_, upper)) {
      const wchar_t wc = static_cast<wchar_t>(static_cast<uint32_t>(value));
      return Emit(&wc, 1);
    }
    const char c = static_cast<char>(value);
    return Emit(&c, 1);
  }

  bool ConvertString(bool upper) {
    conv_.flags &= ~kZeroPad;
    if (Traits::StringIsWide(conv_, upper)) {
      const wchar_t* text = va_arg(args_.ap, const wchar_t*);
      if (text == nullptr) text = kNullWideString;
      size_t len = 0;
      if (conv_.precision != 0) {
        // An absent precision (-1) bounds the scan at 4294967295 characters.
        len = wcsnlen(text, static_cast<uint32_t>(conv_.precision));
        if (len > BOUNDED_MAX_WIDE_DEST_LEN) len = 0;
      }
      return Emit(text, len);
    }
    const char* text = va_arg(args_.ap, const char*);
    if (text == nullptr) text = kNullString;
    size_t len = 0;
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
  Conversion conv_{};
  char scratch_[kNumberBufferSize];
};

template <typename CharT>
int FormatInto(CharT* dest, int count, const CharT* format, va_list args) {
  // No capacity means no position to write even the terminator.
  if (dest == nullptr || count < 1) return -1;
  if (format == nullptr) {
    dest[0] = CharT(0);
    return -1;
  }
  return Engine<CharT>(dest, count, format, args).Run();
}

}  // namespace bounded::format
