// Destinations. StringDest enforces a string destination's capacity: every character
// and terminator that the general engine (and the clearing of a rejected input) stores
// for %s, %c and %[ goes through it. The one other writer of a string destination is
// the fronts' plain narrow %s (FastString, scan_fast.h), which checks the capacity and
// writes its run itself.
#pragma once

#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"

namespace bounded::scan {

class StringDest {
 public:
  StringDest() = default;
  // `capacity` in destination characters (>= 1); with `terminated` the last one is kept
  // for the terminator.
  StringDest(void* base, size_t capacity, bool wide, bool terminated)
      : base_(static_cast<unsigned char*>(base)),
        capacity_(capacity),
        limit_(terminated ? capacity - 1 : capacity),
        unit_(wide ? sizeof(wchar_t) : 1) {}

  bool Wide() const { return unit_ != 1; }
  bool Room(size_t n) const { return n <= limit_ - used_; }

  bool Put(char c) {
    if (!Room(1)) return false;
    base_[used_++] = static_cast<unsigned char>(c);
    return true;
  }
  bool Put(const char* bytes, size_t n) {
    if (!Room(n)) return false;
    memcpy(base_ + used_, bytes, n);
    used_ += n;
    return true;
  }
  bool Put(wchar_t c) {
    if (!Room(1)) return false;
    memcpy(base_ + used_ * unit_, &c, sizeof c);
    ++used_;
    return true;
  }
  // `n` characters of the destination's own width, in one copy.
  bool PutBlock(const void* units, size_t n) {
    if (!Room(n)) return false;
    memcpy(base_ + used_ * unit_, units, n * unit_);
    used_ += n;
    return true;
  }
  void Terminate() { StoreNull(used_); }
  void Clear() { StoreNull(0); }

 private:
  void StoreNull(size_t at) {
    if (base_ == nullptr || at >= capacity_) return;
    if (unit_ == 1) {
      base_[at] = 0;
    } else {
      const wchar_t zero = 0;
      memcpy(base_ + at * unit_, &zero, sizeof zero);
    }
  }

  unsigned char* base_ = nullptr;
  size_t capacity_ = 0;
  size_t limit_ = 0;
  size_t used_ = 0;
  size_t unit_ = 1;
};

// Integers, counts and floats: the byte width follows the format. Inline in every
// engine: a call costs as much as the store.
BOUNDED_ALWAYS_INLINE void StoreUnsigned(void* p, uint64_t v, int bytes) {
  switch (bytes) {
    case 1: {
      const uint8_t x = static_cast<uint8_t>(v);
      memcpy(p, &x, 1);
      break;
    }
    case 2: {
      const uint16_t x = static_cast<uint16_t>(v);
      memcpy(p, &x, 2);
      break;
    }
    case 4: {
      const uint32_t x = static_cast<uint32_t>(v);
      memcpy(p, &x, 4);
      break;
    }
    default: memcpy(p, &v, 8); break;
  }
}

inline int NumberWidthBytes(int numberWidth) {
  return numberWidth >= 2 ? 8 : numberWidth == 1 ? 4 : numberWidth == 0 ? 2 : 1;
}

}  // namespace bounded::scan
