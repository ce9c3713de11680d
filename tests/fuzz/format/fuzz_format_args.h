// The argument pool of the printf fuzz targets. A random format may read any argument
// as any type, so every slot is valid for every conversion: each holds either a
// pointer to text that is a valid narrow and a valid wide string at once, or (when
// the format has no string conversion at all) a raw 64-bit value. The format is
// scanned first so that it never reads beyond the slots passed.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace fuzzformat {

// Wide strings of ASCII (read as bytes they are one-character narrow strings), of
// characters beyond ASCII and empty ones; aligned for wchar_t.
inline const wchar_t* const kTexts[] = {
    L"",
    L"a",
    L"hello",
    L"wide text 123",
    L"\u00e9t\u00e9",
    L"\u263a",
    L"x\U0001F600y",
    L"%d%s",
    L"0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz",
};
constexpr size_t kTextCount = sizeof kTexts / sizeof kTexts[0];

constexpr int kMaxConsumers = 16;  // '%' and '*' characters in one format
constexpr int kSlots = 54;         // 3 * kMaxConsumers and more: a long double takes up to 3

struct Pool {
  uint64_t slots[kSlots];
  double doubles[8];
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint64_t Word() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | Byte();
    return v;
  }
  const uint8_t* Rest(size_t* n) {
    *n = size_ - pos_;
    return data_ + pos_;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// What the scan of the format found: whether it may dereference a slot as a string,
// whether it may take a floating-point value, how many arguments it may take at most,
// and whether it asks for a huge width or precision.
struct FormatShape {
  bool strings = false;
  bool floats = false;
  bool stars = false;
  bool longDigitRun = false;
  int consumers = 0;
};

template <typename CharT>
FormatShape Scan(const CharT* format) {
  FormatShape shape;
  int digits = 0;
  for (const CharT* p = format; *p != 0; ++p) {
    const auto c = static_cast<uint32_t>(*p);
    if (c >= '0' && c <= '9') {
      if (++digits > 6) shape.longDigitRun = true;
      continue;
    }
    digits = 0;
    if (c == 's' || c == 'S') shape.strings = true;
    if (c == 'e' || c == 'E' || c == 'f' || c == 'F' || c == 'g' || c == 'G') shape.floats = true;
    if (c == '*') shape.stars = true;
    // Each conversion starts at a '%' and takes at most one value; each '*' one int.
    if (c == '%' || c == '*') ++shape.consumers;
  }
  return shape;
}

// Fills the pool; returns false for a format the targets leave alone (too many
// arguments, or a floating-point conversion with a width or precision so large that
// one run would take seconds; the unit tests cover those limits).
inline bool MakePool(Input& in, const FormatShape& shape, Pool& pool) {
  if (shape.consumers > kMaxConsumers) return false;
  if (shape.floats && shape.longDigitRun) return false;
  const bool raw = !shape.strings;
  for (uint64_t& slot : pool.slots) {
    if (raw) {
      slot = in.Word();
      // A '*' may read any slot: keep widths from arguments small next to a float.
      if (shape.floats && shape.stars) slot &= 0x3ff;
    } else {
      slot = reinterpret_cast<uintptr_t>(kTexts[in.Byte() % kTextCount]);
    }
  }
  for (double& d : pool.doubles) {
    uint64_t bits = in.Word();
    memcpy(&d, &bits, sizeof d);
  }
  return true;
}

#define FUZZ_POOL_ARGS(p)                                                                                         \
  (p).doubles[0], (p).doubles[1], (p).doubles[2], (p).doubles[3], (p).doubles[4], (p).doubles[5], (p).doubles[6], \
      (p).doubles[7], (p).slots[0], (p).slots[1], (p).slots[2], (p).slots[3], (p).slots[4], (p).slots[5],         \
      (p).slots[6], (p).slots[7], (p).slots[8], (p).slots[9], (p).slots[10], (p).slots[11], (p).slots[12],        \
      (p).slots[13], (p).slots[14], (p).slots[15], (p).slots[16], (p).slots[17], (p).slots[18], (p).slots[19],    \
      (p).slots[20], (p).slots[21], (p).slots[22], (p).slots[23], (p).slots[24], (p).slots[25], (p).slots[26],    \
      (p).slots[27], (p).slots[28], (p).slots[29], (p).slots[30], (p).slots[31], (p).slots[32], (p).slots[33],    \
      (p).slots[34], (p).slots[35], (p).slots[36], (p).slots[37], (p).slots[38], (p).slots[39], (p).slots[40],    \
      (p).slots[41], (p).slots[42], (p).slots[43], (p).slots[44], (p).slots[45], (p).slots[46], (p).slots[47],    \
      (p).slots[48], (p).slots[49], (p).slots[50], (p).slots[51], (p).slots[52], (p).slots[53]

// The outcome of one engine call must be one of the engine's results, with the
// terminator where that result puts it. The destination is allocated with exactly
// `count` characters, so a write behind it is caught by AddressSanitizer.
template <typename CharT>
void CheckOutcome(int r, const CharT* dest, int count) {
  if (r >= 0) {
    if (r >= count || dest[r] != 0) __builtin_trap();
  } else if (r == -2) {
    if (dest[count - 1] != 0) __builtin_trap();
  } else if (r == -1) {
    if (dest[0] != 0) __builtin_trap();
  } else {
    __builtin_trap();
  }
}

}  // namespace fuzzformat
