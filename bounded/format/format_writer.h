// The one owner of the destination: every character of output goes through here, and
// here alone the capacity is checked. Writing stops at the first character that does
// not fit; from then on the writer only remembers that it overflowed.
#pragma once

#include <stddef.h>
#include <string.h>

#include "bounded/format/format_tables.h"

namespace bounded::format {

template <typename CharT>
class Writer {
 public:
  Writer(CharT* dest, int count) : begin_(dest), cur_(dest), end_(dest + count) {}

  bool Overflowed() const { return overflowed_; }

  void Put(CharT c) {
    if (cur_ != end_) {
      *cur_++ = c;
    } else {
      overflowed_ = true;
    }
  }

  void Write(const CharT* text, size_t n) {
    size_t room = static_cast<size_t>(end_ - cur_);
    if (n > room) {
      n = room;
      overflowed_ = true;
    }
    if (n > static_cast<size_t>(kSmallCopy)) {
      memcpy(cur_, text, n * sizeof(CharT));
      cur_ += n;
    } else {
      for (size_t i = 0; i < n; ++i) *cur_++ = text[i];
    }
  }

  void Fill(CharT c, size_t n) {
    size_t room = static_cast<size_t>(end_ - cur_);
    if (n > room) {
      n = room;
      overflowed_ = true;
    }
    for (size_t i = 0; i < n; ++i) *cur_++ = c;
  }

  // End of a well-formed format: the terminator needs one more position.
  int Finish() {
    if (!overflowed_ && cur_ != end_) {
      *cur_ = CharT(0);
      return static_cast<int>(cur_ - begin_);
    }
    return Truncated();
  }

  // Malformed format: an output that had already overrun reports the truncation.
  int FormatError() {
    if (overflowed_) return Truncated();
    begin_[0] = CharT(0);
    return -1;
  }

 private:
  int Truncated() {
    end_[-1] = CharT(0);
    return -2;
  }

  CharT* begin_;
  CharT* cur_;
  CharT* end_;
  bool overflowed_ = false;
};

}  // namespace bounded::format
