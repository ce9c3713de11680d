// The text pattern: compiled to a row of positions, matched by carrying the set of
// positions reached along the text (a position per byte of the pattern at most, so a
// match costs the text's length times the positions, never more).
#include "inspector/gate/pattern.h"

#include <algorithm>

#include "inspector/text/format.h"

namespace inspector::gate {
namespace {

// Reads one byte of a set at `at`, `\` escaping the next; false at the end of the text.
bool SetByte(std::string_view text, size_t& at, unsigned char& byte) {
  if (at < text.size() && text[at] == '\\') ++at;
  if (at >= text.size()) return false;
  byte = static_cast<unsigned char>(text[at++]);
  return true;
}

// `[...]` from just past the `[`.
bool ParseSet(std::string_view text, size_t& at, std::bitset<256>& bytes, std::string& error) {
  bool negate = false;
  if (at < text.size() && (text[at] == '!' || text[at] == '^')) {
    negate = true;
    ++at;
  }
  bool first = true;
  for (;;) {
    if (at >= text.size()) {
      error = "'[' is not closed by ']'";
      return false;
    }
    if (text[at] == ']' && !first) {
      ++at;
      break;
    }
    first = false;
    unsigned char low = 0;
    if (!SetByte(text, at, low)) continue;  // a lone '\' at the end: reported as not closed
    unsigned char high = low;
    if (at + 1 < text.size() && text[at] == '-' && text[at + 1] != ']') {
      ++at;
      if (!SetByte(text, at, high)) continue;
      if (high < low) {
        error = Sprintf("the range %c-%c in [...] runs backwards", low, high);
        return false;
      }
    }
    for (unsigned b = low; b <= high; ++b) bytes.set(b);
  }
  if (negate) bytes.flip();
  return true;
}

// A decimal number of 0 to 255 at `at`.
bool CountNumber(std::string_view text, size_t& at, unsigned& value) {
  const size_t begin = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 3) {
    value = value * 10 + static_cast<unsigned>(text[at++] - '0');
  }
  return at > begin && value <= 255;
}

// `{n}` or `{n,m}` from the `{`.
bool ParseCount(std::string_view text, size_t& at, unsigned& least, unsigned& most, std::string& error) {
  const size_t begin = at++;
  bool ok = CountNumber(text, at, least);
  most = least;
  if (ok && at < text.size() && text[at] == ',') {
    ++at;
    ok = CountNumber(text, at, most);
  }
  ok = ok && at < text.size() && text[at] == '}' && least <= most && most >= 1;
  if (!ok) {
    const size_t end = std::min(text.find('}', begin), text.size() - 1);
    error = "'" + std::string(text.substr(begin, end - begin + 1)) +
            "' is not a count: {n} (1 to 255) or {n,m} (0 <= n <= m, 1 <= m <= 255)";
    return false;
  }
  ++at;
  return true;
}

// The bytes of the one-byte atom at `at` (anything but '*').
bool ParseAtom(std::string_view text, size_t& at, std::bitset<256>& bytes, std::string& error) {
  const char c = text[at++];
  switch (c) {
    case '{': error = "'{' with nothing before it to repeat (write \\{ for the byte)"; return false;
    case '?': bytes.set(); return true;
    case '[': return ParseSet(text, at, bytes, error);
    case '\\':
      if (at >= text.size()) {
        error = "the pattern ends in a lone '\\'";
        return false;
      }
      bytes.set(static_cast<unsigned char>(text[at++]));
      return true;
    default: bytes.set(static_cast<unsigned char>(c)); return true;
  }
}

}  // namespace

bool Pattern::Compile(std::string_view text, std::string& error) {
  positions_.clear();
  if (text.size() > kMaxText) {
    error = Sprintf("the pattern is longer than %zu bytes", kMaxText);
    return false;
  }
  size_t at = 0;
  while (at < text.size()) {
    Position p;
    if (text[at] == '*') {
      ++at;
      p.bytes.set();
      p.run = true;
      if (at < text.size() && text[at] == '{') {
        error = "'*' takes no count";
        return false;
      }
      positions_.push_back(p);
      continue;
    }
    if (!ParseAtom(text, at, p.bytes, error)) return false;
    unsigned least = 1;
    unsigned most = 1;
    if (at < text.size() && text[at] == '{' && !ParseCount(text, at, least, most, error)) return false;
    if (positions_.size() + most > kMaxPositions) {
      error = Sprintf("the pattern stands for more than %zu bytes", kMaxPositions);
      return false;
    }
    for (unsigned i = 0; i < most; ++i) {
      p.optional = i >= least;
      positions_.push_back(p);
    }
  }
  return true;
}

bool Pattern::Matches(std::string_view text) const {
  const size_t count = positions_.size();
  // reached[i]: the pattern's first i positions match the text read so far.
  std::vector<char> reached(count + 1, 0);
  std::vector<char> next(count + 1, 0);
  // Adds what is reached without reading a byte: past a run or an optional position.
  const auto close = [&](std::vector<char>& set) {
    for (size_t i = 0; i < count; ++i) {
      if (set[i] && (positions_[i].run || positions_[i].optional)) set[i + 1] = 1;
    }
  };
  reached[0] = 1;
  close(reached);
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
      if (!reached[i] || !positions_[i].bytes[byte]) continue;
      next[positions_[i].run ? i : i + 1] = 1;
      any = true;
    }
    if (!any) return false;
    close(next);
    reached.swap(next);
  }
  return reached[count] != 0;
}

}  // namespace inspector::gate
