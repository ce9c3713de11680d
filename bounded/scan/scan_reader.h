// Reading and giving back characters from the three sources. A memory string is the
// hot path; a file is read in SCAN_READ_BLOCK blocks into a private buffer whose unread
// part is returned to the file by FinishSource; a stream that cannot report its
// position is read directly so that no read-ahead is lost.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bounded/scan.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

template <class Char>
class Reader {
  using T = ScanTraits<Char>;

 public:
  explicit Reader(ScanSource* source) : s_(source) {}

  Int Get() {
    const Int c = s_->mode == SCAN_SOURCE_STRING ? FromMemory() : GetSlow();
    last_ = c;
    count_ += c != kEnd;  // the end of input is not a consumed character (%n)
    return c;
  }

  // Gives back the character just read, in place.
  void Unget(Int c) {
    if (c == kEnd) return;
    --count_;
    const unsigned int mode = s_->mode;
    if (mode & SCAN_SOURCE_STRING) {
      s_->cur -= T::kUnit;
      s_->remaining += T::kUnit;
    } else if ((mode & SCAN_SOURCE_FILE) && (mode & SCAN_SOURCE_LOADED)) {
      if (s_->cur > s_->fileBuffer) {
        s_->cur -= T::kUnit;
        s_->remaining += T::kUnit;
      }
      if (s_->fileConsumed >= T::kUnit) s_->fileConsumed -= T::kUnit;
    } else if (mode & SCAN_SOURCE_STREAM) {
      T::StreamUnget(c, s_->stream);
    }
  }

  Int Last() const { return last_; }
  uint64_t Count() const { return count_; }

 private:
  enum class Refilled { kData, kEmpty, kDirect };

  Int FromMemory() {
    if (s_->remaining < T::kUnit) return kEnd;
    const Int c = T::Load(s_->cur);
    s_->cur += T::kUnit;
    s_->remaining -= T::kUnit;
    return c;
  }

  Int GetSlow() {
    const unsigned int mode = s_->mode;
    if (mode & SCAN_SOURCE_STRING) return FromMemory();
    if (mode & SCAN_SOURCE_FILE) {
      if (s_->remaining < T::kUnit) {
        const Refilled r = Refill();
        if (r == Refilled::kDirect) return T::StreamGet(s_->stream);
        if (r == Refilled::kEmpty) return kEnd;
      }
      s_->fileConsumed += T::kUnit;
      return FromMemory();
    }
    if ((mode & SCAN_SOURCE_STREAM) && s_->stream != nullptr) return T::StreamGet(s_->stream);
    return kEnd;
  }

  Refilled Refill() {
    FILE* const f = s_->stream;
    if (f == nullptr) return Refilled::kEmpty;
    const bool first = s_->fileBuffer == nullptr;
    if (first) {
      const long pos = ftell(f);
      if (pos == -1) {
        s_->mode = SCAN_SOURCE_STREAM;  // cannot be repositioned: read directly from now on
        return Refilled::kDirect;
      }
      s_->startPos = pos;
      s_->fileBuffer = static_cast<char*>(malloc(T::kFileBufferSize));
      if (s_->fileBuffer == nullptr) return Refilled::kEmpty;
      s_->remaining = 0;
    }
    char* const buf = s_->fileBuffer;
    // A partial wide unit stays in front of the next block.
    size_t held = s_->remaining;
    if (held != 0) memmove(buf, s_->cur, held);
    if (first && s_->startPos == 0) {
      const size_t n = fread(buf, 1, T::kMarkSize, f);
      if (n == T::kMarkSize && T::IsMark(reinterpret_cast<unsigned char*>(buf))) {
        s_->fileConsumed += n;  // so the final repositioning lands after the mark too
      } else {
        held = n;
      }
    }
    held += fread(buf + held, 1, SCAN_READ_BLOCK, f);
    s_->cur = buf;
    s_->remaining = held;
    s_->mode |= SCAN_SOURCE_LOADED;
    const size_t tail = T::kFileBufferSize - held;
    memset(buf + held, 0, tail < T::kUnit ? tail : T::kUnit);
    return held >= T::kUnit ? Refilled::kData : Refilled::kEmpty;
  }

  ScanSource* s_;
  Int last_ = 0;
  uint64_t count_ = 0;
};

// End of a call: give the unread part of the private buffer back to the file by
// repositioning it, then release the buffer.
inline void FinishSource(ScanSource* s) {
  if (!(s->mode & SCAN_SOURCE_FILE) || s->fileBuffer == nullptr) return;
  if (!(s->remaining == 0 && feof(s->stream))) {
    if (fseek(s->stream, s->startPos, SEEK_SET) != 0 ||
        (s->fileConsumed != 0 && fseek(s->stream, static_cast<long>(s->fileConsumed), SEEK_CUR) != 0)) {
      s->startPos = 0;
    }
  }
  free(s->fileBuffer);
  s->fileBuffer = nullptr;
  s->cur = nullptr;
  s->remaining = 0;
}

}  // namespace bounded::scan
