// The narrow string entry points' front: whitespace, literals and the fronts' plain
// integers (%d %u %x %o, scan_conversions.h) read in place up to the string's terminator, with no length measured
// first. The terminator is neither whitespace, a digit nor a literal, so it ends every loop by itself. The length limit
// is tested once, before the first value is stored or the scan is handed over, so that an input that is too long stores
// nothing, as when it was measured first.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded_api/common.h"
#include "bounded/scan/scan_args.h"
#include "bounded/scan/scan_conversions.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_entry.h"
#include "bounded/scan/scan_fast.h"
#include "bounded/scan/scan_number.h"

namespace bounded::scan {

static_assert(!kBasicSpace.space[0], "the terminator is not whitespace");

// Who reads the first element of a format over an entry point's own string: the
// terminated front (literals, whitespace, the fronts' integers), the front of a
// measured string (the fronts' %s and floats), or the general engine (everything else,
// and the end of the format); the conversions are those of kFrontConversions. One
// table lookup for the character after a leading '%'.
enum class FormatStart : uint8_t { kGeneral, kMeasuredFront, kTerminatedFront };

struct FormatStartTable {
  FormatStart after[256] = {};
  constexpr FormatStartTable() {
    for (int c = 0; c < 256; ++c) {
      const FrontRead r = kFrontConversions.read[c];
      after[c] = r == FrontRead::kInteger ? FormatStart::kTerminatedFront
                 : r == FrontRead::kNone  ? FormatStart::kGeneral
                                          : FormatStart::kMeasuredFront;
    }
  }
};
inline constexpr FormatStartTable kFormatStart;

// The conversions the terminated front reads, the integers of the fronts, spelled as
// compares on the hot path: the compiler merges them with the base dispatch that
// follows, where a lookup in the table, or a bit test, measured 2 to 4 instructions
// more per conversion (callgrind). Checked against the table for every character.
constexpr bool TerminatedConversion(unsigned char c) {
  return c == 'd' || c == 'u' || c == 'x' || c == 'o';
}
constexpr bool TerminatedConversionsAreTheTables() {
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    if (TerminatedConversion(u) != (kFrontConversions.read[u] == FrontRead::kInteger)) return false;
  }
  return true;
}
static_assert(TerminatedConversionsAreTheTables(), "the terminated front reads the integers of the fronts' table");

BOUNDED_ALWAYS_INLINE FormatStart StartOf(const char* format) {
  const unsigned char fc = static_cast<unsigned char>(format[0]);
  if (fc == '%') return kFormatStart.after[static_cast<unsigned char>(format[1])];
  return fc == 0 ? FormatStart::kGeneral : FormatStart::kTerminatedFront;
}

// The digits of one base from p on, as the general digit loop reads them, and whether
// the character after them is the terminator. The run is read without the overflow
// test, and read again with it when it is longer than the digits that cannot reach
// the test.
//
// Four digits a step: each is tested before the next is read (a read past a non-digit
// could pass the terminator), and the four join the accumulator at once, as a*r^4 +
// ((v0*r + v1)*r^2 + (v2*r + v3)), which is the digit-by-digit value modulo 2^64. The
// accumulator's dependency chain is then one multiply-add per four digits instead of
// two instructions per digit; the digits' own products run beside it.
template <class Base>
BOUNDED_ALWAYS_INLINE uint64_t TerminatedDigits(const unsigned char*& p, int& over, bool& end) {
  constexpr uint64_t r = Base::kRadix;
  const unsigned char* const first = p;
  uint64_t a = 0;
  uint64_t v = 0;  // the value of the character that ended the run
  for (;;) {
    const uint64_t v0 = Base::Value(p[0]);
    if (v0 >= r) {
      v = v0;
      break;
    }
    const uint64_t v1 = Base::Value(p[1]);
    if (v1 >= r) {
      a = a * r + v0;
      p += 1;
      v = v1;
      break;
    }
    const uint64_t v2 = Base::Value(p[2]);
    if (v2 >= r) {
      a = a * (r * r) + (v0 * r + v1);
      p += 2;
      v = v2;
      break;
    }
    const uint64_t v3 = Base::Value(p[3]);
    if (v3 >= r) {
      a = a * (r * r * r) + ((v0 * r + v1) * r + v2);
      p += 3;
      v = v3;
      break;
    }
    a = a * (r * r * r * r) + ((v0 * r + v1) * (r * r) + (v2 * r + v3));
    p += 4;
  }
  // Where the terminator has a value of its own, the last one read tells.
  if constexpr (Base::kOwnTerminatorValue) {
    end = v == Base::Value(0);
  } else {
    end = *p == 0;
  }
  if (static_cast<size_t>(p - first) <= Base::kUncheckedDigits) return a;
  a = 0;
  for (const unsigned char* q = first; q != p; ++q) {
    v = Base::Value(*q);
    if (static_cast<size_t>(q - first) < Base::kUncheckedDigits) {
      a = a * Base::kRadix + v;
    } else {
      Base::Step(a, v, over);
    }
  }
  return a;
}

// The whole scan of a narrow entry point's string `at` (not empty). Returns the engine
// outcome, or -1 after emptying the first string destination when the string is longer
// than the limit. One body, so that the position, the format and the counts stay in
// registers: split into helpers it measured 9 to 20 instructions more per call.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): one frame for the hot loop, as measured above
BOUNDED_ALWAYS_INLINE int TerminatedScan(const char* at, const char* format, va_list* args) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(at);
  const unsigned char* p = begin;
  const char* f = format;
  ArgCursor cursor(args);
  int stored = 0;
  bool atEnd = false;  // a read met the terminator
  bool nullArgument = false;
  bool handOver = false;  // an element the front does not read
  // The length, once the terminator is at p or beyond it; kTooLong over the limit.
  constexpr size_t kTooLong = ~size_t{0};
  auto length = [begin](const unsigned char* q) -> size_t {
    const size_t read = static_cast<size_t>(q - begin);
    if (read > BOUNDED_MAX_DEST_LEN) return kTooLong;
    const size_t total = read + strnlen(reinterpret_cast<const char*>(q), BOUNDED_MAX_DEST_LEN + 1 - read);
    return total > BOUNDED_MAX_DEST_LEN ? kTooLong : total;
  };
  for (;;) {
    const unsigned char fc = static_cast<unsigned char>(*f);
    if (fc == '%') {
      const unsigned char conv = static_cast<unsigned char>(f[1]);
      if (!TerminatedConversion(conv)) {
        handOver = true;
        break;
      }
      while (IsBasicSpaceByte(*p)) ++p;
      if (*p == 0) {
        atEnd = true;
        break;
      }
      const bool negative = *p == '-';
      if (negative || *p == '+') ++p;
      bool seen = false;
      // %x takes a leading 0x; a lone 0 is a digit.
      if (conv == 'x' && *p == '0') {
        ++p;
        if (*p == 'x' || *p == 'X') {
          ++p;
        } else {
          seen = true;
        }
      }
      const unsigned char* const digits = p;
      int over = 0;
      uint64_t n = 0;
      bool end = false;
      if (conv == 'x') {
        n = TerminatedDigits<HexBase>(p, over, end);
      } else if (conv == 'o') {
        n = TerminatedDigits<OctalBase>(p, over, end);
      } else {
        n = TerminatedDigits<DecimalBase>(p, over, end);
      }
      atEnd |= end;  // the digit loop read the terminator
      if (!seen && p == digits) break;
      if (stored == 0) {
        // The first value: the input may not be longer than the limit. Where the
        // terminator was met it is at p, and what was read is the whole length (blanks
        // before a number can take it past the limit).
        const bool tooLong = atEnd ? static_cast<size_t>(p - begin) > BOUNDED_MAX_DEST_LEN : length(p) == kTooLong;
        if (tooLong) {
          ClearNarrow(at, format, args);
          return -1;
        }
      }
      void* dest = cursor.Pointer();
      if (dest == nullptr) {
        nullArgument = true;
        break;
      }
      const uint32_t value = FinishInt(conv, negative, n, over != 0);
      memcpy(dest, &value, sizeof value);
      ++stored;
      f += 2;
      // The end of the format after a value: the outcome is the count, whether or not
      // the input has ended (the length was tested before the first value).
      if (*f == 0) return stored;
      continue;
    }
    if (IsBasicSpaceByte(fc)) {
      while (IsBasicSpaceByte(*p)) ++p;
      atEnd |= *p == 0;
      while (IsBasicSpaceByte(static_cast<unsigned char>(*++f))) {
      }
      continue;
    }
    if (fc == 0) break;
    if (*p == 0) {
      atEnd = true;
      break;
    }
    if (*p != fc) break;
    ++p;
    ++f;
  }
  if (stored == 0) {
    // Nothing stored: the length is measured here, and a scan the front did not finish
    // starts over where every element is read.
    const size_t len = length(p);
    if (len == kTooLong) {
      ClearNarrow(at, format, args);
      return -1;
    }
    if (handOver) return ScanNarrowMeasured(at, len, StartOf(format), format, args);
  } else if (handOver) {
    const size_t len = atEnd ? static_cast<size_t>(p - begin) : length(p);
    const FastOutcome o{static_cast<size_t>(p - begin), stored, stored};
    return ContinueNarrowString(at, len, f, args, o, atEnd);
  }
  if (atEnd) return stored == 0 ? -1 : stored;
  return nullArgument ? -2 : stored;
}

}  // namespace bounded::scan
