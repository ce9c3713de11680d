// The one owner of the destination: every character of output goes through here, and
// here alone the capacity is checked. Writing stops at the first character that does
// not fit; from then on the writer only remembers that it overflowed.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded/format/format_tables.h"

namespace bounded::format {

template <typename CharT>
class Writer {
  static constexpr int kShortText = 8;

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
    CopySmallOrBlock(cur_, text, n * sizeof(CharT));
    cur_ += n;
  }

  // Copies text up to the first character for which isEnd holds, one character at a
  // time as long as it is short, then in one block; returns where the copy stopped.
  template <typename IsEnd>
  const CharT* WriteUntil(const CharT* text, IsEnd isEnd) {
    CharT* out = cur_;
    CharT* const end = end_;
    for (int i = 0; i < kShortText; ++i) {
      if (isEnd(*text)) {
        cur_ = out;
        return text;
      }
      if (out == end) {
        cur_ = out;
        overflowed_ = true;
        return text;
      }
      *out++ = *text++;
    }
    cur_ = out;
    const CharT* stop = text;
    while (!isEnd(*stop)) ++stop;
    Write(text, static_cast<size_t>(stop - text));
    return stop;
  }

  // n positions to fill directly when they all fit, else nullptr and nothing changes.
  CharT* Reserve(size_t n) {
    if (n > static_cast<size_t>(end_ - cur_)) return nullptr;
    CharT* start = cur_;
    cur_ += n;
    return start;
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
  // Short texts by two overlapping moves of a fixed width, which stay inside [0, n).
  static void CopySmallOrBlock(void* dest, const void* src, size_t n) {
    auto* d = static_cast<unsigned char*>(dest);
    auto* s = static_cast<const unsigned char*>(src);
    if (n <= 3) {
      if (n == 0) return;
      d[0] = s[0];
      d[n / 2] = s[n / 2];
      d[n - 1] = s[n - 1];
    } else if (n <= 8) {
      uint32_t head, tail;
      memcpy(&head, s, 4);
      memcpy(&tail, s + n - 4, 4);
      memcpy(d, &head, 4);
      memcpy(d + n - 4, &tail, 4);
    } else if (n <= 16) {
      uint64_t head, tail;
      memcpy(&head, s, 8);
      memcpy(&tail, s + n - 8, 8);
      memcpy(d, &head, 8);
      memcpy(d + n - 8, &tail, 8);
    } else if (n <= 32) {
      unsigned char head[16], tail[16];
      memcpy(head, s, 16);
      memcpy(tail, s + n - 16, 16);
      memcpy(d, head, 16);
      memcpy(d + n - 16, tail, 16);
    } else {
      memcpy(d, s, n);
    }
  }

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
