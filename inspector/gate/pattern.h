// The form a text field must have (a serial's, say), in a small glob language that
// matches in time linear in the text whatever the pattern: no backtracking to blow up.
//
//   ?        any one byte
//   *        any run of bytes, the empty one included
//   [...]    one byte of the set: single bytes and ranges (A-Z); `!` or `^` first
//            negates it; `]` first, or `\]`, is a member
//   {n}      after ? [...] or a byte: that many of it (1 to 255)
//   {n,m}    after the same: n to m of it (0 <= n <= m, 1 <= m <= 255)
//   \c       the byte c itself (\*, \?, \[, \{, \\)
//   any other byte: itself
//
// The pattern matches the whole text, byte by byte, case-sensitive.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace inspector::gate {

class Pattern {
 public:
  // Compiles `text`; false with `error` saying what is wrong in it.
  bool Compile(std::string_view text, std::string& error);
  bool Matches(std::string_view text) const;

  // Longest pattern text and most positions after {n,m} expansion: what keeps a match
  // cheap (its cost is the text's length times the positions).
  static constexpr size_t kMaxText = 512;
  static constexpr size_t kMaxPositions = 1024;

 private:
  struct Position {
    std::bitset<256> bytes;  // the bytes it takes
    bool run = false;        // '*': any number of them
    bool optional = false;   // may be skipped (the part of {n,m} past n)
  };
  std::vector<Position> positions_;
};

}  // namespace inspector::gate
