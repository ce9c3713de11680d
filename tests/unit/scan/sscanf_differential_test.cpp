// Differential test against the C library's sscanf on what both must agree on:
// in-range integers in every base with and without widths, %s and %[ with ample
// capacity, %c, %n, literals, whitespace and decimal floating point. Formats and
// matching inputs are generated from a fixed seed; the stored bytes of every
// destination and the returned counts are compared.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bounded_api/scan.h"
#include "tests/unit/scan/scan_call.h"

using namespace scantest;

namespace {

constexpr size_t kBuf = 96;
constexpr uint32_t kCapacity = 80;  // ample for every generated token

class Gen {
 public:
  explicit Gen(uint32_t seed) : rng_(seed) {}
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  uint64_t Bits(int bits) {
    const uint64_t v = (static_cast<uint64_t>(rng_()) << 32) | rng_();
    return bits >= 64 ? v : v & ((uint64_t{1} << bits) - 1);
  }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(static_cast<uint32_t>(v.size()))];
  }

 private:
  std::mt19937 rng_;
};

struct Program {
  std::string format;
  std::string input;
  std::vector<bool> isString;  // per destination: takes a capacity in sscanf_s
};

std::string Digits(uint64_t v, int base, bool upper) {
  const char* d = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), d[v % base]);
    v /= base;
  } while (v != 0);
  return s;
}

// A value that fits the conversion's type, written in its base.
void AddInteger(Gen& g, Program& p) {
  struct Size {
    const char* mod;
    int bits;
  };
  static const std::vector<Size> sizes = {{"hh", 8}, {"h", 16}, {"", 32}, {"l", 64}, {"ll", 64}, {"j", 64}};
  static const std::vector<char> convs = {'d', 'i', 'o', 'u', 'x', 'X'};
  const Size sz = g.Pick(sizes);
  const char conv = g.Pick(convs);
  const bool isSigned = conv == 'd' || conv == 'i';
  const int magnitudeBits = static_cast<int>(g.Below(static_cast<uint32_t>(sz.bits - (isSigned ? 1 : 0)))) + 1;
  uint64_t mag = g.Bits(magnitudeBits);
  const bool negative = isSigned && g.Chance(40);
  std::string sign = negative ? "-" : (g.Chance(15) ? "+" : "");
  std::string prefix, body;
  switch (conv) {
    case 'd':
    case 'u': body = Digits(mag, 10, false); break;
    case 'o':
      prefix = g.Chance(30) ? "0" : "";
      body = Digits(mag, 8, false);
      break;
    case 'x':
    case 'X':
      prefix = g.Chance(40) ? (g.Chance(50) ? "0x" : "0X") : "";
      body = Digits(mag, 16, g.Chance(50));
      break;
    case 'i': {
      const uint32_t base = g.Below(3);
      if (base == 0) body = Digits(mag, 10, false);
      if (base == 1) {
        prefix = "0";
        body = Digits(mag, 8, false);
      }
      if (base == 2) {
        prefix = g.Chance(50) ? "0x" : "0X";
        body = Digits(mag, 16, g.Chance(50));
      }
      if (!prefix.empty() || body[0] != '0') break;
      body = "1";  // a decimal %i must not start with 0
      break;
    }
  }
  const std::string token = sign + prefix + body;
  std::string width;
  std::string rest;
  if (g.Chance(40)) {
    width = std::to_string(token.size() + g.Below(4));
  } else if (g.Chance(30) && body.size() > 1) {
    // Cut inside the digits; a second conversion of the same base reads the rest.
    const size_t keep = 1 + g.Below(static_cast<uint32_t>(body.size() - 1));
    width = std::to_string(sign.size() + prefix.size() + keep);
    rest = conv == 'o' || (conv == 'i' && prefix == "0")                      ? "%llo"
           : (conv == 'x' || conv == 'X' || (conv == 'i' && !prefix.empty())) ? "%llx"
                                                                              : "%llu";
    if (body[keep] == '0' && rest == "%llx") rest = "%llu";  // keep a cut-off 0x-like start out of it
  }
  p.format += "%" + width + sz.mod + conv;
  p.isString.push_back(false);
  if (!rest.empty()) {
    p.format += rest;
    p.isString.push_back(false);
  }
  p.input += token;
}

std::string Token(Gen& g, const std::string& alphabet, size_t minLen, size_t maxLen) {
  std::string s;
  const size_t n = minLen + g.Below(static_cast<uint32_t>(maxLen - minLen + 1));
  for (size_t i = 0; i < n; ++i) s += alphabet[g.Below(static_cast<uint32_t>(alphabet.size()))];
  return s;
}

const std::string kPrintable = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.,;:!?#&*()+-=/<>{}|~";

void AddString(Gen& g, Program& p) {
  const std::string token = Token(g, kPrintable, 1, 30);
  std::string width = g.Chance(30) ? std::to_string(token.size() + g.Below(3)) : "";
  p.format += "%" + width + "s";
  p.isString.push_back(true);
  p.input += token;
}

void AddChars(Gen& g, Program& p) {
  std::string token = Token(g, kPrintable, 1, 1) + Token(g, kPrintable + "   \t", 0, 12);
  p.format += token.size() == 1 && g.Chance(50) ? "%c" : "%" + std::to_string(token.size()) + "c";
  p.isString.push_back(true);
  p.input += token;
}

void AddScanSet(Gen& g, Program& p) {
  // Members: single characters and ascending ranges, separated so no '-' is ambiguous.
  static const std::string singles = "abcdefghijklmnopqrstuvwxyz0123456789_.,;:!#";
  std::string set, members;
  const uint32_t parts = 1 + g.Below(4);
  for (uint32_t i = 0; i < parts; ++i) {
    if (g.Chance(40)) {
      const char from = static_cast<char>('a' + g.Below(20));
      const char to = static_cast<char>(from + g.Below(6));
      set += std::string(1, from) + "-" + to;
      for (char c = from; c <= to; ++c) members += c;
    } else {
      const char c = singles[g.Below(static_cast<uint32_t>(singles.size()))];
      set += c;
      members += c;
    }
  }
  if (g.Chance(30)) {
    // Complement of whitespace and '|': every printable but '|' is accepted.
    p.format += "%[^ \t\n\v\f\r|]";
    p.input += Token(g, kPrintable.substr(0, kPrintable.find('|')), 1, 20);
  } else {
    p.format += "%[" + set + "]";
    p.input += Token(g, members, 1, 20);
  }
  p.isString.push_back(true);
}

void AddCount(Gen& g, Program& p) {
  static const std::vector<std::string> mods = {"", "hh", "h", "l", "ll"};
  p.format += "%" + g.Pick(mods) + "n";
  p.isString.push_back(false);
}

void AddFloat(Gen& g, Program& p) {
  static const std::vector<char> convs = {'e', 'f', 'g', 'E', 'G'};
  std::string t = g.Chance(30) ? "-" : (g.Chance(10) ? "+" : "");
  const bool leadingDot = g.Chance(15);
  if (!leadingDot) t += Token(g, "0123456789", 1, 9);
  if (leadingDot || g.Chance(60)) t += "." + Token(g, "0123456789", leadingDot ? 1 : 0, 8);
  if (g.Chance(40))
    t += std::string(g.Chance(50) ? "e" : "E") + (g.Chance(50) ? "-" : (g.Chance(50) ? "+" : "")) +
         Token(g, "0123456789", 1, 2);
  std::string width = g.Chance(25) ? std::to_string(t.size() + g.Below(3)) : "";
  p.format += "%" + width + (g.Chance(50) ? "l" : "") + g.Pick(convs);
  p.isString.push_back(false);
  p.input += t;
}

void AddLiteral(Gen& g, Program& p) {
  const std::string lit = Token(g, ",;:/|!#&=@", 1, 3);
  p.format += lit;
  p.input += lit;
}

std::string Whitespace(Gen& g) {
  return Token(g, " \t\n\v\f\r", 1, 3);
}

Program Generate(Gen& g) {
  Program p;
  const uint32_t items = 1 + g.Below(5);
  for (uint32_t i = 0; i < items; ++i) {
    const uint32_t kind = p.isString.size() >= 5 ? 7 : g.Below(8);
    if (i != 0) {
      p.format += g.Chance(70) ? " " : (g.Chance(50) ? "\t" : "  ");
      p.input += Whitespace(g);
    } else if (kind != 3 && kind != 4 && kind != 7 && g.Chance(30)) {
      p.input += Whitespace(g);  // skipped by the first conversion itself
    }
    switch (kind) {
      case 0:
      case 1: AddInteger(g, p); break;
      case 2: AddString(g, p); break;
      case 3: AddChars(g, p); break;
      case 4: AddScanSet(g, p); break;
      case 5: AddCount(g, p); break;
      case 6: AddFloat(g, p); break;
      default: AddLiteral(g, p); break;
    }
  }
  if (g.Chance(30) || p.input.empty()) p.input += Whitespace(g) + "tail";  // sscanf_s rejects an empty input
  return p;
}

std::string Hex(const unsigned char* b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < kBuf; ++i) {
    snprintf(t, sizeof t, "%02x", b[i]);
    s += t;
  }
  return s;
}

// Runs `count` generated programs through our scanner and the C library's and compares.
// `extraNulls`: the C library's wide scanner may write a second null byte after a
// narrow string's terminator; bytes after the first terminator are then not compared.
template <class Ours, class Theirs>
void Compare(uint32_t seed, int count, bool extraNulls, Ours ours_call, Theirs theirs_call) {
  Gen g(seed);
  for (int iter = 0; iter < count; ++iter) {
    const Program p = Generate(g);
    SCOPED_TRACE("format \"" + p.format + "\" input \"" + p.input + "\"");
    static unsigned char ours[kMaxSlots][kBuf], theirs[kMaxSlots][kBuf];
    memset(ours, 0xEE, sizeof ours);
    memset(theirs, 0xEE, sizeof theirs);
    std::vector<Slot> slots;
    for (size_t i = 0; i < p.isString.size(); ++i) {
      slots.push_back(Slot{ours[i], p.isString[i], kCapacity});
    }
    ASSERT_LE(slots.size(), static_cast<size_t>(kMaxSlots));
    void* t[kMaxSlots];
    for (int i = 0; i < kMaxSlots; ++i) t[i] = theirs[i];
    const int expected = theirs_call(p, t);
    const int got = ours_call(p, slots);
    ASSERT_EQ(expected, got);
    for (size_t i = 0; i < slots.size(); ++i) {
      if (extraNulls && p.isString[i]) {
        const void* end = memchr(ours[i], 0, kBuf);
        if (end != nullptr && theirs[i][static_cast<const unsigned char*>(end) - ours[i] + 1] == 0) {
          theirs[i][static_cast<const unsigned char*>(end) - ours[i] + 1] = 0xEE;
        }
      }
      ASSERT_EQ(Hex(ours[i]), Hex(theirs[i])) << "destination " << i;
    }
  }
}

TEST(SscanfDifferential, NarrowAgreesWithTheCLibrary) {
  Compare(
      20261222, 30000, false,
      [](const Program& p, const std::vector<Slot>& s) { return NarrowCall(p.input.c_str(), p.format.c_str(), s); },
      [](const Program& p, void** t) {
        return sscanf(p.input.c_str(), p.format.c_str(), t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
      });
}

// The same programs, widened: %s, %c and %[ store narrow characters in both.
TEST(SscanfDifferential, WideAgreesWithTheCLibrary) {
  Compare(
      7041, 15000, true,
      [](const Program& p, const std::vector<Slot>& s) {
        return WideCall(Widen(p.input).c_str(), Widen(p.format).c_str(), s);
      },
      [](const Program& p, void** t) {
        return swscanf(Widen(p.input).c_str(), Widen(p.format).c_str(), t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
      });
}

}  // namespace
