// A small arena for the string-function tables: strings are placed at offsets in
// one array (so overlap and adjacency are exact), the rest holds non-null filler,
// and a case names the arena it expects afterwards. Each case runs over char and,
// where the families agree, over wchar_t with the same text widened.
#pragma once

#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>
#include <wchar.h>

#include <array>
#include <string>

#include "bounded_api/string.h"

namespace stringtest {

constexpr int kNull = -1;
constexpr size_t kCells = 48;
constexpr size_t kMax = 0x7fffffff;
constexpr size_t kWideMax = 0x1fffffff;

enum class Family { kBoth, kNarrow, kWide };

enum class After {
  kUntouched,  // the arena as it was
  kReset,      // dest[0] = 0, every other cell as it was
  kResult,     // `expect` and its terminator written at dest, every other cell as it was
};

// A string argument: text placed at an arena offset (nullptr text: point at whatever
// the arena holds there), or kNull for a null pointer.
struct Place {
  int offset;
  const char* text;
};

constexpr Place kNoString{kNull, nullptr};

struct Case {
  const char* what;
  Family family;
  Place dest;
  size_t destSize;
  Place src;
  size_t count;  // ignored by the functions without one
  int code;
  After after;
  const char* expect;  // for After::kResult
};

template <typename Char>
struct Arena {
  std::array<Char, kCells> cells;
  Arena() {
    for (size_t i = 0; i < kCells; ++i) {
      cells[i] = static_cast<Char>('A' + i % 26);  // never a terminator
    }
  }
  void Write(int offset, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0'; ++i) {
      cells.at(offset + i) = static_cast<Char>(static_cast<unsigned char>(text[i]));
    }
    cells.at(offset + i) = Char(0);
  }
  void Place(const stringtest::Place& p) {
    if (p.offset != kNull && p.text != nullptr) {
      Write(p.offset, p.text);
    }
  }
  Char* At(int offset) { return offset == kNull ? nullptr : cells.data() + offset; }
};

template <typename Char>
std::string Show(const Arena<Char>& a) {
  std::string out;
  for (Char c : a.cells) {
    out += c == Char(0) ? '.' : static_cast<char>(c);
  }
  return out;
}

inline bool Runs(Family family, bool wide) {
  return family == Family::kBoth || (family == Family::kWide) == wide;
}

// Runs every case of the table through `call(dest, destSize, src, count)` and checks
// the code and every cell of the arena.
template <typename Char, typename Call>
void RunTable(const char* function, const Case* cases, size_t caseCount, Call call) {
  const bool wide = sizeof(Char) != 1;
  for (size_t i = 0; i < caseCount; ++i) {
    const Case& c = cases[i];
    if (!Runs(c.family, wide)) {
      continue;
    }
    SCOPED_TRACE(std::string(function) + ": " + c.what);
    Arena<Char> arena;
    arena.Place(c.dest);
    arena.Place(c.src);
    Arena<Char> expected = arena;
    if (c.after == After::kReset) {
      expected.cells.at(c.dest.offset) = Char(0);
    } else if (c.after == After::kResult) {
      expected.Write(c.dest.offset, c.expect);
    }
    EXPECT_EQ(call(arena.At(c.dest.offset), c.destSize, arena.At(c.src.offset), c.count), c.code);
    EXPECT_TRUE(arena.cells == expected.cells) << "got  " << Show(arena) << "\nwant " << Show(expected);
  }
}

// Runs a table through a narrow function and through its wide twin.
template <size_t N, typename Narrow, typename Wide>
void RunNarrowAndWide(const Case (&cases)[N], const char* narrowName, Narrow narrow, const char* wideName, Wide wide) {
  RunTable<char>(narrowName, cases, N, narrow);
  RunTable<wchar_t>(wideName, cases, N, wide);
}

// A function without a count, called as the tables call every function: the case's count is ignored.
template <typename Char>
auto IgnoringCount(errno_t (*function)(Char*, size_t, const Char*)) {
  return [function](Char* dest, size_t destSize, const Char* src, size_t) { return function(dest, destSize, src); };
}

}  // namespace stringtest
