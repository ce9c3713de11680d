// Integers against a model of the rules, where the C library's sscanf answers
// otherwise: every length of 1 to 24 digits, values around the limits of every width,
// leading zeros, signs and widths, through each path that reads a plain integer (the
// front of an entry point's own string, the front of a measured string, the general
// engine, the wide engine). The model accumulates digit by digit with the decoders'
// overflow tests and finishes by the tables of the rules.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bounded_api/scan.h"
#include "tests/unit/scan/scan_call.h"

namespace {

struct Model {
  int result = 0;       // values stored, as sscanf_s returns it for one conversion
  uint64_t value = 0;   // the stored value, cut to `bytes`
  size_t consumed = 0;  // characters read, as %n reports them
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// One integer conversion `conv` (d i o u x) of `bytes` bytes, at most `width`
// characters (0: none), on `in`, which holds no whitespace before the number.
Model Scan(char conv, int bytes, int width, const std::string& in) {
  Model m;
  size_t i = 0;
  int left = width == 0 ? 1 << 30 : width;
  bool negative = false;
  if (i < in.size() && (in[i] == '+' || in[i] == '-')) {
    negative = in[i] == '-';
    ++i;
    --left;
  }
  int base = conv == 'o' ? 8 : conv == 'x' ? 16 : 10;
  bool seen = false;
  if (left > 0 && i < in.size() && in[i] == '0' && (conv == 'x' || conv == 'i')) {
    ++i;
    --left;
    seen = true;
    if (left > 0 && i < in.size() && (in[i] == 'x' || in[i] == 'X')) {
      ++i;
      --left;
      base = 16;
      seen = false;
    } else if (conv == 'i') {
      base = 8;
    }
  }
  uint64_t a = 0;
  bool over = false;
  while (left > 0 && i < in.size() && DigitValue(in[i]) < base) {
    const uint64_t v = static_cast<uint64_t>(DigitValue(in[i]));
    if (base == 16) {
      over |= a >= (uint64_t{1} << 60);
      a = a * 16 + v;
    } else if (base == 8) {
      over |= a >= (uint64_t{1} << 61);
      a = a * 8 + v;
    } else {
      over |= a >= 0x199999999999999AULL;
      a *= 10;
      over |= a == 0xFFFFFFFFFFFFFFFAULL && v > 5;
      a += v;
    }
    ++i;
    --left;
    seen = true;
  }
  m.consumed = i;
  if (!seen) return m;
  const bool isSigned = conv == 'd' || conv == 'i';
  const uint64_t sign = uint64_t{1} << 63;
  uint64_t v = 0;
  if (bytes == 8) {
    if (isSigned) {
      v = !negative ? (a < sign && !over ? a : sign - 1) : (a <= sign && !over ? 0 - a : sign);
    } else {
      v = over ? ~uint64_t{0} : negative ? 0 - a : a;
    }
  } else if (isSigned) {
    if (!negative) {
      v = a < sign && !over ? a : ~uint64_t{0};
    } else {
      v = a <= sign && !over ? 0 - a : 0;
    }
  } else if (bytes == 4) {
    v = !negative ? (over ? 0xFFFFFFFFu : a) : over ? ~uint64_t{0} : a > (uint64_t{1} << 32) ? 0xFFFFFFFFu : 0 - a;
  } else {
    v = over ? ~uint64_t{0} : negative ? 0 - a : a;
  }
  m.result = 1;
  m.value = bytes == 8 ? v : v & ((uint64_t{1} << (8 * bytes)) - 1);
  return m;
}

std::string DigitsOf(uint64_t v, int base) {
  std::string s;
  do {
    s.insert(s.begin(), "0123456789abcdef"[v % static_cast<uint64_t>(base)]);
    v /= static_cast<uint64_t>(base);
  } while (v != 0);
  return s;
}

// Numbers: every length of 1 to 24 digits (random, all nines or fs, one and zeros),
// the neighbours of every limit a width or the accumulator has, with leading zeros and
// signs.
std::vector<std::string> Numbers(int base) {
  std::mt19937_64 rng(static_cast<uint64_t>(base) * 7919);
  const char* digits = "0123456789abcdef";
  std::vector<std::string> bodies;
  for (int len = 1; len <= 24; ++len) {
    for (int k = 0; k < 6; ++k) {
      std::string s;
      for (int j = 0; j < len; ++j) s += digits[rng() % static_cast<uint64_t>(base)];
      bodies.push_back(s);
    }
    bodies.push_back(std::string(static_cast<size_t>(len), digits[base - 1]));
    bodies.push_back("1" + std::string(static_cast<size_t>(len - 1), '0'));
  }
  const uint64_t limits[] = {0x7F,
                             0xFF,
                             0x7FFF,
                             0xFFFF,
                             0x7FFFFFFF,
                             0xFFFFFFFF,
                             uint64_t{1} << 32,
                             0x7FFFFFFFFFFFFFFF,
                             uint64_t{1} << 63,
                             0x1999999999999999,
                             0x199999999999999A,
                             uint64_t{1} << 60,
                             uint64_t{1} << 61,
                             0xFFFFFFFFFFFFFFFA,
                             ~uint64_t{0}};
  for (const uint64_t l : limits) {
    for (int d = -3; d <= 3; ++d) bodies.push_back(DigitsOf(l + static_cast<uint64_t>(d), base));
  }
  // Just above 2^64: the accumulator wraps.
  if (base == 10) bodies.insert(bodies.end(), {"18446744073709551616", "18446744073709551619", "18446744073709551620"});
  if (base == 16) bodies.insert(bodies.end(), {"10000000000000000", "ffffffffffffffff0"});
  std::vector<std::string> out;
  for (const std::string& b : bodies) {
    for (const char* sign : {"", "-", "+"}) {
      out.push_back(sign + b);
      out.push_back(std::string(sign) + "000" + b);
    }
  }
  return out;
}

struct Path {
  const char* name;
  // Runs the one conversion `spec` (a format of one integer conversion) on `number`;
  // stores the value into `dest` and the characters read after it into `read`.
  int (*run)(const std::string& spec, const std::string& number, void* dest, int* read);
};

int Terminated(const std::string& spec, const std::string& number, void* dest, int*) {
  return sscanf_s((number + " z").c_str(), spec.c_str(), dest);
}
int TerminatedCounted(const std::string& spec, const std::string& number, void* dest, int* read) {
  return sscanf_s((number + "z").c_str(), (spec + "%n").c_str(), dest, read);
}
int Measured(const std::string& spec, const std::string& number, void* dest, int* read) {
  char word[8];
  const int r = sscanf_s(("w " + number + "z").c_str(), ("%s " + spec + "%n").c_str(), word, 8u, dest, read);
  return r - 1;
}
int Wide(const std::string& spec, const std::string& number, void* dest, int* read) {
  return swscanf_s(scantest::Widen(number + "z").c_str(), scantest::Widen(spec + "%n").c_str(), dest, read);
}

TEST(ScanIntegerModel, EveryPathStoresWhatTheRulesSay) {
  const Path paths[] = {
      {"terminated", Terminated}, {"terminated, counted", TerminatedCounted}, {"measured", Measured}, {"wide", Wide}};
  struct Size {
    const char* mod;
    int bytes;
  };
  const Size sizes[] = {{"", 4}, {"hh", 1}, {"h", 2}, {"l", 8}, {"ll", 8}};
  int bad = 0;
  for (const char conv : {'d', 'u', 'x', 'o', 'i'}) {
    const int base = conv == 'x' ? 16 : conv == 'o' ? 8 : 10;
    for (const std::string& number : Numbers(base)) {
      for (const Size& size : sizes) {
        for (const int width : {0, 1, 3, 9, 19, 21}) {
          // The fronts read only the plain form; the others go to the general engine.
          if (width != 0 && (size.bytes != 4)) continue;
          const std::string spec = "%" + (width != 0 ? std::to_string(width) : std::string()) + size.mod + conv;
          const Model want = Scan(conv, size.bytes, width, number);
          for (const Path& path : paths) {
            uint64_t dest = 0xA5A5A5A5A5A5A5A5ULL;
            int read = -7;
            const int r = path.run(spec, number, &dest, &read);
            uint64_t expected = 0xA5A5A5A5A5A5A5A5ULL;
            if (want.result == 1) memcpy(&expected, &want.value, static_cast<size_t>(size.bytes));
            const bool counted = path.run != Terminated;
            const bool ok = r == want.result && dest == expected &&
                            (!counted || want.result == 0 ||
                             read == static_cast<int>(want.consumed) + (path.run == Measured ? 2 : 0));
            if (!ok && ++bad <= 10) {
              ADD_FAILURE() << path.name << " " << spec << " on \"" << number << "\": " << r << " 0x" << std::hex
                            << dest << std::dec << " read " << read << ", the rules: " << want.result << " 0x"
                            << std::hex << expected << std::dec << " read " << want.consumed;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(0, bad);
}

}  // namespace
