// Fixed data of the printf engines: limits, character classes, the parser's state
// table and the digit tables. Kept as data so the parser is a table walk.
#pragma once

#include <float.h>
#include <stdint.h>

#include <type_traits>

#include "bounded/limits.h"

namespace bounded::format {

inline constexpr int kNumberBufferSize = 512;  // integer scratch; precision cap

// A floating-point text needs its precision and room for the rest: the integer digits
// of the largest value, the sign, the point and an exponent, with 40 characters to
// spare. The largest long double is taken as that of the widest format (x86 extended
// and IEEE quad share it), so the sizes are the same on every target. The buffer takes
// 2 more; the precision limit keeps precision + room within the largest width, so no
// buffer size passes what a width may ask.
inline constexpr int kFloatTextSpare = 40;
inline constexpr int kWidestLongDouble10Exp = 4932;
inline constexpr int kFloatTextRoom = (DBL_MAX_10_EXP + 1) + kFloatTextSpare;
inline constexpr int kLongDoubleTextRoom = kWidestLongDouble10Exp + kFloatTextSpare;
inline constexpr int kFloatBufferExtra = kFloatTextRoom + 2;
inline constexpr int kLongDoubleBufferExtra = kLongDoubleTextRoom + 2;
inline constexpr int kMaxFloatPrecision = kMaxWidth - kFloatTextRoom;
inline constexpr int kMaxLongDoublePrecision = kMaxWidth - kLongDoubleTextRoom;
static_assert(LDBL_MAX_10_EXP <= kWidestLongDouble10Exp, "no wider long double");
static_assert(kFloatTextRoom >= (DBL_MAX_10_EXP + 1) + 1 + 1 + 5 &&
                  kLongDoubleTextRoom >= (LDBL_MAX_10_EXP + 1) + 1 + 1 + 6,
              "integer digits, sign, point and exponent fit the room");
static_assert(kFloatBufferExtra == 351 && kLongDoubleBufferExtra == 4974 && kMaxFloatPrecision == kMaxWidth - 349 &&
                  kMaxLongDoublePrecision == kMaxWidth - 4972,
              "the documented buffer sizes and precision limits");

// A directive shorter than this is copied to the stack for the platform call.
inline constexpr int kDirectiveBufferSize = 16;
// Bytes of one wide character in any locale's encoding.
inline constexpr int kMaxMultibyte = 16;

enum State : uint8_t {
  kNormal,
  kPercent,
  kFlag,
  kWidth,
  kDot,
  kPrecision,
  kSize,
  kType,
  kInvalid,
};

enum CharClass : uint8_t {
  kClassOther,
  kClassPercent,
  kClassDot,
  kClassStar,
  kClassZero,
  kClassDigit,
  kClassFlag,
  kClassSize,
  kClassType,
};

// Next state by [class][current state]; current state never is kInvalid.
inline constexpr uint8_t kNextState[9][8] = {
    /* other */ {kNormal, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kNormal},
    /* %     */ {kPercent, kNormal, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kPercent},
    /* .     */ {kNormal, kDot, kDot, kDot, kInvalid, kInvalid, kInvalid, kNormal},
    /* *     */ {kNormal, kWidth, kWidth, kInvalid, kPrecision, kInvalid, kInvalid, kNormal},
    /* 0     */ {kNormal, kFlag, kFlag, kWidth, kPrecision, kPrecision, kInvalid, kNormal},
    /* 1-9   */ {kNormal, kWidth, kWidth, kWidth, kPrecision, kPrecision, kInvalid, kNormal},
    /* flags */ {kNormal, kFlag, kFlag, kFlag, kInvalid, kInvalid, kInvalid, kNormal},
    /* size  */ {kNormal, kSize, kSize, kSize, kSize, kSize, kSize, kNormal},
    /* type  */ {kNormal, kType, kType, kType, kType, kType, kType, kNormal},
};

// 256 entries, so a byte needs no range check; bytes from 0x80 on stay class 0.
struct ClassTable {
  uint8_t cls[256] = {};
  constexpr ClassTable() {
    auto set = [this](const char* chars, CharClass c) {
      for (; *chars != '\0'; ++chars) cls[static_cast<unsigned char>(*chars)] = c;
    };
    set("%", kClassPercent);
    set(".", kClassDot);
    set("*", kClassStar);
    set("0", kClassZero);
    set("123456789", kClassDigit);
    set(" #+-", kClassFlag);
    set("ILNZhjlqtwz", kClassSize);
    set("CEFGSXcdefgiopsux", kClassType);
  }
};
inline constexpr ClassTable kClasses{};

// Where ordinary text ends: at a '%' or at the terminator.
template <typename CharT>
inline bool EndsLiteral(CharT c) {
  return c == CharT(0) || c == CharT('%');
}

constexpr State NextState(State current, CharClass cls) {
  return static_cast<State>(kNextState[cls][current]);
}

// Every state inside a conversion turns a character of class cls into a format error.
constexpr bool ConversionRejects(CharClass cls) {
  for (int state = kPercent; state <= kSize; ++state) {
    if (kNextState[cls][state] != kInvalid) return false;
  }
  return true;
}

// Digits after a digit of a width or precision stay in that state: a run of them can
// be taken at once.
constexpr bool DigitsStay(State state) {
  return kNextState[kClassZero][state] == state && kNextState[kClassDigit][state] == state;
}

// The two tables folded into one lookup by byte, derived from them: the next state
// straight from the current state and the character. Wide characters beyond ASCII
// are class 0, like every byte the class table does not name.
struct ByteTransitions {
  uint8_t next[kInvalid][256] = {};
  constexpr ByteTransitions() {
    for (int state = 0; state < kInvalid; ++state) {
      for (int c = 0; c < 256; ++c) next[state][c] = kNextState[kClasses.cls[c]][state];
    }
  }
};
inline constexpr ByteTransitions kByteTransitions{};

// The code of a character of either width: a byte as unsigned, a wide character as
// its 32 bits.
template <typename CharT>
constexpr uint32_t CodeOf(CharT c) {
  if constexpr (sizeof(CharT) == 1) {
    return static_cast<unsigned char>(c);
  } else {
    return static_cast<uint32_t>(c);
  }
}

template <typename CharT>
constexpr State NextStateOn(State current, CharT c) {
  const uint32_t u = CodeOf(c);
  if constexpr (sizeof(CharT) == 1) {
    return static_cast<State>(kByteTransitions.next[current][u]);
  } else {
    return u < 128 ? static_cast<State>(kByteTransitions.next[current][u]) : NextState(current, kClassOther);
  }
}

// Ordinary text may be copied in runs up to the next '%': from Normal and from Type
// every other class leads to Normal, whose action is to write the character, and '%'
// leads to Percent.
constexpr bool LiteralRunsMatchTheTable() {
  for (int cls = kClassOther; cls <= kClassType; ++cls) {
    const uint8_t want = cls == kClassPercent ? kPercent : kNormal;
    if (kNextState[cls][kNormal] != want || kNextState[cls][kType] != want) return false;
  }
  return true;
}

// Index 16 is the second character of the alternate hexadecimal prefix.
inline constexpr char kLowerDigits[] = "0123456789abcdefx";
inline constexpr char kUpperDigits[] = "0123456789ABCDEFX";

inline constexpr char kNullString[] = "(null)";
inline constexpr wchar_t kNullWideString[] = L"(null)";
inline constexpr char kNilPointer[] = "(nil)";

}  // namespace bounded::format
