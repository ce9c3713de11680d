// Format parsing: the flags, width and size prefixes after '%', and the scan-set member list.
#pragma once

#include "bounded/limits.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

// Characters that can come between '%' and the conversion.
struct FlagClass {
  bool flag[128] = {};
  constexpr FlagClass() {
    for (const char* p = "0123456789*FNhlLjqtzwI"; *p != 0; ++p) flag[static_cast<unsigned char>(*p)] = true;
  }
};
inline constexpr FlagClass kFlagClass;

// Walks the flags, width and size prefixes after '%'; on success `f` points at the
// conversion character (the terminator when the format ends first, which then never
// matches any input). Fails on an oversized width.
template <class Char>
BOUNDED_ALWAYS_INLINE bool DecodeScanFlags(const Char*& f, ScanDirective& d) {
  using T = ScanTraits<Char>;
  if (T::Unit(*f) >= 128 || !kFlagClass.flag[T::Unit(*f)]) return true;  // the usual "%d"
  for (;; ++f) {
    const Int c = T::Unit(*f);
    switch (c) {
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        if (d.width > kMaxWidthBeforeDigit) {
          return false;
        }
        d.width = d.width * 10 + static_cast<int>(c - '0');
        d.widthGiven = 1;
        break;
      case '*': d.suppress = 1; break;
      case 'F':
      case 'N': break;
      case 'h':
        if (d.numberWidth > kWidthChar - 1) {
          --d.numberWidth;  // anything below char stores 8 bits, so stop counting there
        }
        d.wideDest = -1;
        break;
      case 'l':
        d.value64 = 1;
        if (f[1] == 'l') {
          ++f;
          d.numberWidth = kWidthLongLong;
        } else {
          d.numberWidth = kWidthLong;
          d.wideDest = 1;
        }
        break;
      case 'L':
      case 'j':
      case 'q':
      case 't':
      case 'z':
        d.numberWidth = kWidthLongLong;
        d.value64 = 1;
        break;
      case 'w': d.wideDest = 1; break;
      case 'I':
        if (f[1] == '3' && f[2] == '2') {
          f += 2;
          break;
        }
        d.value64 = 1;
        if (f[1] == '6' && f[2] == '4') {
          f += 2;
        } else if (f[1] != 'd' && f[1] != 'i' && f[1] != 'o' && f[1] != 'x' && f[1] != 'X') {
          return true;  // a bare 'I' is itself the conversion
        }
        break;
      default: return true;
    }
  }
}

// Fills `set` from the member list after '['; on success `f` points at the closing ']'.
template <class Char, class Set>
bool BuildScanSet(const Char*& f, Set& set) {
  using T = ScanTraits<Char>;
  const Char* p = f + 1;
  set.Clear();
  if (*p == '^') {
    set.Complement();
    ++p;
  }
  Int prev = kEnd;  // last single member, the possible start of a range
  if (*p == ']') {
    set.Add(']');
    prev = ']';
    ++p;
  }
  while (*p != ']') {
    if (*p == 0) {
      return false;
    }
    const Int c = T::Unit(*p);
    if (c == '-' && prev != kEnd && p[1] != ']' && p[1] != 0) {
      const Int end = T::Unit(p[1]);
      if (prev <= end) {
        set.AddRange(prev, end);
      } else {
        set.Add('-');
        set.Add(end);
      }
      p += 2;
      prev = kEnd;  // a '-' right after a range is literal again
      continue;
    }
    set.Add(c);
    prev = c;
    ++p;
  }
  f = p;
  return true;
}

// The same walk without a table: whether the set after '[' is closed.
template <class Char>
bool ScanSetClosed(const Char* f) {
  const Char* p = f + 1;
  if (*p == '^') {
    ++p;
  }
  if (*p == ']') {
    ++p;
  }
  while (*p != 0 && *p != ']') {
    ++p;
  }
  return *p == ']';
}

}  // namespace bounded::scan
