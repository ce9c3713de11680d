// Floating-point text collected by the engine: a SCAN_FLOAT_TEXT_SIZE local buffer that
// moves to the heap for longer numbers. Both are cleared when the call ends.
#pragma once

#include <stdlib.h>

#include "bounded_api/memory.h"
#include "bounded_api/scan.h"
#include "bounded/scan/scan_errno.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

template <class Char>
class FloatTextBuffer {
 public:
  FloatTextBuffer() = default;
  FloatTextBuffer(const FloatTextBuffer&) = delete;
  FloatTextBuffer& operator=(const FloatTextBuffer&) = delete;
  ~FloatTextBuffer() {
    if (!touched_) return;
    memset_s(local_, sizeof local_, 0, sizeof local_);
    if (heap_ != nullptr) {
      memset_s(heap_, capacity_ * sizeof(Char), 0, capacity_ * sizeof(Char));
      free(heap_);
    }
  }

  void Reset() {
    if (!touched_) {
      text_ = local_;
      heap_ = nullptr;
      capacity_ = SCAN_FLOAT_TEXT_SIZE;
      touched_ = true;
    }
    used_ = 0;
  }
  // Keeps room for the terminator: the text grows when it fills its capacity.
  bool Append(Char c) {
    text_[used_++] = c;
    return used_ < capacity_ || Grow();
  }
  void Terminate() { text_[used_] = 0; }
  const Char* Text() const { return text_; }
  size_t Length() const { return used_; }

 private:
  bool Grow() {
    const size_t oldBytes = capacity_ * sizeof(Char);
    if (oldBytes * 2 >= kFloatTextBytesLimit) return false;
    const size_t newCapacity = capacity_ * 2 + 1;
    const size_t newBytes = newCapacity * sizeof(Char);
    const KeptErrno kept;
    Char* block = static_cast<Char*>(malloc(newBytes));
    if (block == nullptr) return false;
    if (memcpy_s(block, newBytes, text_, used_ * sizeof(Char)) != BOUNDED_EOK ||
        memset_s(text_, oldBytes, 0, oldBytes) != BOUNDED_EOK) {
      free(block);
      return false;
    }
    free(heap_);
    heap_ = block;
    text_ = block;
    capacity_ = newCapacity;
    return true;
  }

  // Set up by the first Reset(): a call without floating-point input pays nothing.
  Char local_[SCAN_FLOAT_TEXT_SIZE];
  Char* text_;
  Char* heap_;
  size_t capacity_;
  size_t used_;
  bool touched_ = false;
};

}  // namespace bounded::scan
