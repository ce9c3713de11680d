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

#include "bounded/always_inline.h"
#include "bounded/format/format_conversion.h"
#include "bounded/format/format_entry.h"
#include "bounded/format/format_float.h"
#include "bounded/format/format_integer.h"
#include "bounded/format/format_string.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_traits.h"
#include "bounded/format/format_writer.h"
#include "bounded_api/common.h"

namespace bounded::format {

// Args: where the arguments come from (see ArgList).
template <typename CharT, typename Args = ArgList>
class Engine {
  using Traits = EngineTraits<CharT>;

 public:
  Engine(CharT* dest, int count, const CharT* format, va_list* args) : out_(dest, count), fmt_(format), args_(args) {}
  // Any other source of arguments.
  Engine(CharT* dest, int count, const CharT* format, Args args) : out_(dest, count), fmt_(format), args_(args) {}

  // Inlined into the one checked entry of each width, so that the engine's state is
  // the entry's own locals rather than reached through a pointer.
  // Ordinary text runs up to the next '%' in one copy: from Normal and from Type the
  // table sends every other character to Normal, whose action is to write it.
  // A conversion that follows a conversion or starts the format needs no literal run.
  BOUNDED_ALWAYS_INLINE int Run() {
    for (;;) {
      if (*fmt_ != CharT('%')) {
        fmt_ = out_.WriteUntil(fmt_, [](CharT c) { return EndsLiteral(c); });
        if (*fmt_ == CharT(0)) return out_.Finish();
      }
      if (out_.Overflowed()) return out_.Finish();
      if (!RunConversion()) return out_.FormatError();
    }
  }

 private:
  static_assert(LiteralRunsMatchTheTable(), "a literal run must be what the table does from Normal and Type");

  // One conversion, from its '%' through the state table, one character at a time,
  // until the table leaves the conversion (Type, or Normal after "%%" and a text 'I').
  // False for a format error: the table's Invalid, a limit passed, a character that
  // cannot be converted, or a format that ends inside the conversion (the terminator
  // is class Other, which the table rejects there).
  BOUNDED_ALWAYS_INLINE bool RunConversion() {
    // The cursor stays local while the table is walked: a character stored into the
    // output may alias any member, a local it cannot.
    const CharT* f = fmt_;
    directiveBegin_ = f++;
    conv_.Reset();
    CharT ch = *f++;
    State state = NextStateOn(NextState(kNormal, kClassPercent), ch);
    if (state != kType && !Front(ch, f, state)) return false;
    for (;;) {
      if (state == kType) {  // every conversion ends here: no jump table for it
        fmt_ = f;
        return Convert(ch);
      }
      switch (state) {
        case kNormal:  // the second '%' of "%%"
          fmt_ = f;
          out_.Put(ch);
          return true;
        case kPercent:
          directiveBegin_ = f - 1;
          conv_.Reset();
          break;
        case kInvalid: return false;
        case kFlag: FlagAction(ch); break;
        case kWidth:
          if (!WidthAction(ch, f)) return false;
          break;
        case kDot: conv_.precision = 0; break;
        case kPrecision:
          if (!PrecisionAction(ch, f)) return false;
          break;
        case kSize:
          if (ApplySize(ch, f) == kNormal) {
            fmt_ = f;
            return true;
          }
          break;
        case kType: break;  // taken above
      }
      ch = *f++;
      state = NextStateOn(state, ch);
    }
  }

  static_assert(kClasses.cls[0] == kClassOther && ConversionRejects(kClassOther),
                "the terminator must end a conversion as a format error");
  static_assert(DigitsStay(kWidth) && DigitsStay(kPrecision), "a digit run must stay in its state");

  // Thin front for the usual shapes (%d, %s, %02d, %-5s, %8x): a bare conversion
  // goes straight to its type; a flag and a width step by the same table and actions
  // as the walk, without the dispatch of its loop. False for a format error.
  BOUNDED_ALWAYS_INLINE bool Front(CharT& ch, const CharT*& f, State& state) {
    if (state == kFlag) {
      FlagAction(ch);
      ch = *f++;
      state = NextStateOn(kFlag, ch);
    }
    if (state == kWidth) {
      if (!WidthAction(ch, f)) return false;
      ch = *f++;
      state = NextStateOn(kWidth, ch);
    }
    return true;
  }

  BOUNDED_ALWAYS_INLINE void FlagAction(CharT ch) { conv_.flags |= FlagBitOf(ch); }

  // '*' takes the width from the arguments; digits after a flag (or first) start a new
  // width, unless it came from '*'.
  BOUNDED_ALWAYS_INLINE bool WidthAction(CharT ch, const CharT*& f) {
    if (ch == CharT('*')) return TakeWidthArgument();
    if (conv_.widthFromArg) return true;
    conv_.width = 0;
    return TakeDigits(ch, f, conv_.width);
  }

  // '*' takes the precision from the arguments; digits extend it, unless it came
  // from '*'.
  BOUNDED_ALWAYS_INLINE bool PrecisionAction(CharT ch, const CharT*& f) {
    if (ch == CharT('*')) return TakePrecisionArgument();
    if (conv_.precisionFromArg) return true;
    return TakeDigits(ch, f, conv_.precision);
  }

  static unsigned DigitValue(CharT ch) { return CodeOf(ch) - 0x30u; }

  // The digit ch and the run of digits right after it, which the table keeps in the
  // same state: value = value * 10 + digit each, unless that would pass the limit.
  static bool TakeDigits(CharT ch, const CharT*& f, int& value) {
    for (;;) {
      if (value > kMaxWidthBeforeDigit) return false;
      value = value * 10 + static_cast<int>(DigitValue(ch));
      ch = *f;
      if (DigitValue(ch) >= 10) return true;
      ++f;
    }
  }

  bool TakeWidthArgument() {
    const int value = args_.template Next<int>();
    conv_.widthFromArg = true;
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0) {
      conv_.flags |= kLeft;
      magnitude = 0u - magnitude;
    }
    if (magnitude > static_cast<unsigned>(kMaxWidth)) return false;
    conv_.width = static_cast<int>(magnitude);
    return true;
  }

  bool TakePrecisionArgument() {
    const int value = args_.template Next<int>();
    conv_.precisionFromArg = true;
    if (value > kMaxWidth) return false;
    conv_.precision = value < 0 ? -1 : value;
    return true;
  }

  // Returns the state to continue in: kSize, or kNormal when an 'I' is not a modifier.
  State ApplySize(CharT ch, const CharT*& f) {
    switch (ch) {
      case 'h':
        if (*f == CharT('h')) {
          ++f;
          conv_.flags |= kModChar;
        } else {
          conv_.flags |= kModShort;
        }
        break;
      case 'l':
        if (*f == CharT('l')) {
          ++f;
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
      case 'I': return ApplyI(f);
      default: break;  // 'N'
    }
    return kSize;
  }

  State ApplyI(const CharT*& f) {
    conv_.flags |= kModInt64;
    const CharT next = f[0];
    if (next == CharT('3') && f[1] == CharT('2')) {
      f += 2;
      conv_.flags &= ~kModInt64;
    } else if (next == CharT('6') && f[1] == CharT('4')) {
      f += 2;
    } else if (next != CharT('d') && next != CharT('i') && next != CharT('o') && next != CharT('u') &&
               next != CharT('x') && next != CharT('X')) {
      // Not a modifier after all: the 'I' is text and the conversion is dropped.
      out_.Put(CharT('I'));
      return kNormal;
    }
    return kSize;
  }

  // How the conversion families hand over their text: to the field layout below.
  struct EmitText {
    Engine* engine;
    template <typename Text>
    BOUNDED_ALWAYS_INLINE bool operator()(const Text& text) const {
      return engine->Emit(text);
    }
  };

  BOUNDED_ALWAYS_INLINE bool Convert(CharT ch) {
    const EmitText emit{this};
    // Signed decimal, the conversion of nearly every field of a log line, is told
    // apart by one compare before the jump table of all the others.
    if (ch == CharT('d') || ch == CharT('i')) {
      conv_.flags |= kSigned;
      return ConvertInteger<10>(conv_, args_, emit);
    }
    switch (ch) {
      case 'c': return ConvertChar<Traits>(conv_, args_, false, emit);
      case 'C': return ConvertChar<Traits>(conv_, args_, true, emit);
      case 's': return ConvertString<Traits>(conv_, args_, false, emit);
      case 'S': return ConvertString<Traits>(conv_, args_, true, emit);
      case 'u': return ConvertInteger<10>(conv_, args_, emit);
      case 'o':
        if (conv_.Has(kAlternate)) conv_.flags |= kForceOctal;
        return ConvertInteger<8>(conv_, args_, emit);
      case 'x':
        if (conv_.Has(kAlternate)) SetHexPrefix(conv_, kLowerDigits);
        return ConvertInteger<16>(conv_, args_, emit);
      case 'X':
        if (conv_.Has(kAlternate)) SetHexPrefix(conv_, kUpperDigits);
        return ConvertInteger<16, true>(conv_, args_, emit);
      case 'p': return ConvertPointer(conv_, args_, emit);
      default:  // e E f F g G
        return ConvertFloat(out_, conv_, args_, directiveBegin_, fmt_, scratch_);
    }
  }

  // The one layout of a field: padding, prefix, padding zeros, text, trailing padding.
  // The width counts the text's own characters, whatever width they are written in.
  // A field that fits, of text that is written as it is, goes straight into its room.
  template <typename Text>
  BOUNDED_ALWAYS_INLINE bool Emit(const Text& text) {
    const size_t len = text.Length();
    const ptrdiff_t padding = static_cast<ptrdiff_t>(conv_.width) - static_cast<ptrdiff_t>(len) - conv_.prefixLen;
    // ASCII text of the other width goes the same way where the charset is ASCII's.
    if constexpr (kWrittenAsIs<Text> || Text::kAscii) {
      CharT* room;
      if (conv_.width == 0 && (kWrittenAsIs<Text> || out_.AsciiIsItself())) {
        // No width: the text alone, as a bare conversion gives it, or after its prefix
        // (a sign, 0x).
        const auto prefixLen = static_cast<size_t>(conv_.prefixLen);
        if (prefixLen == 0) {
          if (!out_.Reserve(len, room)) return EmitChecked(text, padding);
          text.Place(room);
          return true;
        }
        // The prefix is read before the first store, which may alias it.
        const CharT prefix0 = static_cast<CharT>(static_cast<unsigned char>(conv_.prefix[0]));
        const CharT prefix1 = static_cast<CharT>(static_cast<unsigned char>(conv_.prefix[1]));
        if (!out_.Reserve(len + prefixLen, room)) return EmitChecked(text, padding);
        room[0] = prefix0;
        if (prefixLen == 2) room[1] = prefix1;
        text.Place(room + prefixLen);
        return true;
      }
      const size_t field =
          len + static_cast<size_t>(conv_.prefixLen) + (padding > 0 ? static_cast<size_t>(padding) : 0);
      if ((kWrittenAsIs<Text> || out_.AsciiIsItself()) && out_.Reserve(field, room)) {
        Span<CharT> span(room);
        const Layout layout = LeadIn(span, padding);
        text.Place(span.Take(len));
        LeadOut(span, layout);
        return true;
      }
    }
    return EmitChecked(text, padding);
  }

  // A field that may not fit, or whose text changes width on the way out. Kept out of
  // line, where it does not crowd the registers of the walk and of the fitting field;
  // the text comes by value, so that the walk keeps no address of it.
  template <typename Text>
  BOUNDED_NOINLINE bool EmitChecked(Text text, ptrdiff_t padding) {
    const Layout layout = LeadIn(out_, padding);
    if (!WriteText(text)) return false;
    LeadOut(out_, layout);
    return true;
  }

  // What the trailing padding needs to know once the text is out.
  struct Layout {
    uint32_t flags;
    size_t pad;
  };

  // Padding, prefix and padding zeros before the text. (No closure around the text:
  // the addresses it would hold are taken once per call, whatever the conversion.)
  template <typename Sink>
  BOUNDED_ALWAYS_INLINE Layout LeadIn(Sink& sink, ptrdiff_t padding) {
    // Everything is read before the first character is stored: a store of a character
    // may alias anything, and would make the compiler read it again.
    const uint32_t flags = conv_.flags & (kLeft | kZeroPad);
    const int prefixLen = conv_.prefixLen;
    const size_t pad = padding > 0 ? static_cast<size_t>(padding) : 0;
    if (pad != 0 || prefixLen != 0) {
      const CharT prefix0 = static_cast<CharT>(static_cast<unsigned char>(conv_.prefix[0]));
      const CharT prefix1 = static_cast<CharT>(static_cast<unsigned char>(conv_.prefix[1]));
      if (pad != 0 && flags == 0) sink.Fill(CharT(' '), pad);
      if (prefixLen != 0) {
        sink.Put(prefix0);
        if (prefixLen == 2) sink.Put(prefix1);
      }
      if (pad != 0 && flags == kZeroPad) sink.Fill(CharT('0'), pad);
    }
    return {flags, pad};
  }

  template <typename Sink>
  BOUNDED_ALWAYS_INLINE void LeadOut(Sink& sink, Layout layout) {
    if (layout.pad != 0 && (layout.flags & kLeft) != 0) sink.Fill(CharT(' '), layout.pad);
  }

  // Text of the output's own width goes out as it is; other text is converted.
  template <typename Text>
  static constexpr bool kWrittenAsIs = std::is_same_v<typename Text::Char, CharT>;

  template <typename Text>
  bool WriteText(const Text& text) {
    const auto* chars = text.Chars(scratch_);
    if constexpr (sizeof(typename Text::Char) == 1) {
      return Traits::WriteNarrow(out_, chars, text.Length());
    } else {
      return Traits::WriteWide(out_, chars, text.Length());
    }
  }

  Writer<CharT> out_;
  const CharT* fmt_;
  const CharT* directiveBegin_ = nullptr;
  Args args_;
  Conversion conv_;  // reset at each '%' before use
  char scratch_[kNumberBufferSize];
};

// The checks of an engine entered directly, before the checked engine (one copy of the
// walk per width, inlined into the checked entry).
template <typename CharT>
int FormatInto(CharT* dest, int count, const CharT* format, va_list* args) {
  // No capacity means no position to write even the terminator.
  if (dest == nullptr || count < 1) return -1;
  if (format == nullptr) {
    dest[0] = CharT(0);
    return -1;
  }
  if constexpr (sizeof(CharT) == 1) {
    return FormatNarrowChecked(dest, count, format, args);
  } else {
    return FormatWideChecked(dest, count, format, args);
  }
}

}  // namespace bounded::format
