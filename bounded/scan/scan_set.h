// Scan-set tables: one bit per character plus a complement mask. The narrow engine's
// 256 bits live on the stack; the wide engine's 65536 bits come from the heap once per
// call and are released with the table.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_errno.h"

namespace bounded::scan {

class BitTable {
 public:
  void Clear(uint8_t* bits, size_t bytes) {
    memset(bits, 0, bytes);
    mask_ = 0;
  }
  void Complement() { mask_ = 0xFF; }
  static void Set(uint8_t* bits, Int c) { bits[c >> 3] |= static_cast<uint8_t>(1u << (c & 7)); }
  static void SetRange(uint8_t* bits, Int from, Int to) {
    for (; from <= to && (from & 7) != 0; ++from) {
      Set(bits, from);
    }
    if (from + 7 <= to) {
      const Int whole = (to + 1 - from) >> 3;
      memset(bits + (from >> 3), 0xFF, static_cast<size_t>(whole));
      from += whole << 3;
    }
    for (; from <= to; ++from) {
      Set(bits, from);
    }
  }
  bool Test(const uint8_t* bits, Int c) const { return ((bits[c >> 3] ^ mask_) & (1u << (c & 7))) != 0; }

 private:
  uint8_t mask_ = 0;
};

class NarrowScanSet {
 public:
  static constexpr Int kLimit = 0x100;
  static bool Ready() { return true; }  // the table is on the stack
  void Clear() { table_.Clear(bits_, sizeof bits_); }
  void Complement() { table_.Complement(); }
  void Add(Int c) {
    if (c >= 0 && c < kLimit) BitTable::Set(bits_, c);
  }
  void AddRange(Int from, Int to) { BitTable::SetRange(bits_, from, to < kLimit ? to : kLimit - 1); }
  bool Match(Int c) const { return c >= 0 && c < kLimit && table_.Test(bits_, c); }

 private:
  uint8_t bits_[kLimit / 8];
  BitTable table_;
};

class WideScanSet {
 public:
  static constexpr Int kLimit = 0x10000;  // characters from here up never match
  WideScanSet() = default;
  WideScanSet(const WideScanSet&) = delete;
  WideScanSet& operator=(const WideScanSet&) = delete;
  ~WideScanSet() { free(bits_); }
  // Allocated by the first scan set of a call, reused by the later ones.
  bool Ready() {
    if (bits_ == nullptr) {
      const KeptErrno kept;
      bits_ = static_cast<uint8_t*>(malloc(kLimit / 8));
    }
    return bits_ != nullptr;
  }
  void Clear() { table_.Clear(bits_, kLimit / 8); }
  void Complement() { table_.Complement(); }
  void Add(Int c) {
    if (c >= 0 && c < kLimit) BitTable::Set(bits_, c);
  }
  void AddRange(Int from, Int to) {
    if (from < kLimit) BitTable::SetRange(bits_, from, to < kLimit ? to : kLimit - 1);
  }
  bool Match(Int c) const { return c >= 0 && c < kLimit && table_.Test(bits_, c); }

 private:
  uint8_t* bits_ = nullptr;
  BitTable table_;
};

}  // namespace bounded::scan
