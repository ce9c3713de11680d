// Reading and giving back characters from the three sources. A memory string is the
// hot path; a file is read in SCAN_READ_BLOCK blocks into a private buffer whose unread
// part is returned to the file by FinishSource; a stream that cannot report its
// position is read directly so that no read-ahead is lost.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_traits.h"
#include "bounded_api/scan.h"

namespace bounded::scan {

// kString: the source is a memory string (decided once per call), so the hot path
// carries no test of the source mode.
template <class Char, bool kString>
class Reader {
  using T = ScanTraits<Char>;

 public:
  // The position is kept here while the call runs and written back by Sync().
  explicit Reader(ScanSource* source)
      : s_(source),
        cur_(source->cur),
        remaining_(source->remaining),
        mode_(source->mode),
        stringStart_(source->remaining) {}

  // The field width of the conversion that starts (none: no limit), of which `read`
  // characters are already consumed. Inside the field every character read counts
  // against it, and once it is used up Get() says stop (kStop) without reading; the
  // end of the field is not the end of input. A width is at least 1.
  void BeginField(const ScanDirective& d, size_t read = 0) {
    field_ = (d.widthGiven ? static_cast<size_t>(d.width) : kNoLimit) - read;
  }
  void EndField() { field_ = kNoLimit; }
  bool FieldUsedUp() const { return field_ == 0; }

  Int Get() {
    if (field_ == 0) return kStop;
    const Int c = GetBeyondField();
    field_ -= c != kEnd;
    return c;
  }

  // A read that the field width does not count (the further bytes of a multibyte
  // character, and the look at a '0' prefix when the width is already used up).
  Int GetBeyondField() {
    if constexpr (kString) {
      if (remaining_ < T::kUnit) {
        last_ = kEnd;
        return kEnd;
      }
      return FromMemory();  // last_ only matters as "the end was read", which a string never undoes
    } else {
      last_ = GetSlow();
      return last_;
    }
  }

  // Gives back the character just read, in place, and its place in the field.
  void Unget(Int c) {
    if (c == kEnd || c == kStop) return;
    ++field_;
    UngetBeyondField(c);
  }
  void UngetBeyondField(Int c) {
    if (c == kEnd || c == kStop) return;
    if (kString || (mode_ & SCAN_SOURCE_STRING)) {
      cur_ -= T::kUnit;
      remaining_ += T::kUnit;
      return;
    }
    --count_;
    if ((mode_ & SCAN_SOURCE_FILE) && (mode_ & SCAN_SOURCE_LOADED)) {
      if (cur_ > s_->fileBuffer) {
        cur_ -= T::kUnit;
        remaining_ += T::kUnit;
      }
      if (s_->fileConsumed >= T::kUnit) s_->fileConsumed -= T::kUnit;
    } else if ((mode_ & SCAN_SOURCE_STREAM) && !T::StreamUnget(c, s_->stream)) {
      ++count_;  // the stream did not take it back: it stays consumed
    }
  }

  // The unread rest of a memory string up to the end of the field, for runs measured
  // in place; empty for other sources.
  size_t Contiguous(const char*& at) const {
    at = cur_;
    if (!kString) return 0;
    const size_t left = remaining_ / T::kUnit;
    return left < field_ ? left : field_;
  }
  // Consumes `n` characters seen through Contiguous().
  void Skip(size_t n) {
    cur_ += n * T::kUnit;
    remaining_ -= n * T::kUnit;
    field_ -= n;
  }
  static constexpr bool InMemory() { return kString; }

  // A read beside the reader met the end of a memory string.
  void NoteEnd() { last_ = kEnd; }

  // Whether the most recent read met the end of input.
  bool AtEnd() const { return last_ == kEnd; }
  // Characters consumed so far; the end of input is not one (%n).
  uint64_t Count() const {
    return (kString || (mode_ & SCAN_SOURCE_STRING)) ? (stringStart_ - remaining_) / T::kUnit : count_;
  }

  void Sync() {
    s_->cur = cur_;
    s_->remaining = remaining_;
    s_->mode = mode_;
  }

 private:
  enum class Refilled { kData, kEmpty, kDirect };

  Int FromMemory() {
    if (remaining_ < T::kUnit) return kEnd;
    const Int c = T::Load(cur_);
    cur_ += T::kUnit;
    remaining_ -= T::kUnit;
    return c;
  }

  Int GetSlow() {
    if (mode_ & SCAN_SOURCE_STRING) return FromMemory();
    Int c = kEnd;
    if (mode_ & SCAN_SOURCE_FILE) {
      if (remaining_ < T::kUnit) {
        const Refilled r = Refill();
        if (r == Refilled::kDirect) c = T::StreamGet(s_->stream);
        if (r != Refilled::kData) return Counted(c);
      }
      s_->fileConsumed += T::kUnit;
      c = FromMemory();
    } else if ((mode_ & SCAN_SOURCE_STREAM) && s_->stream != nullptr) {
      c = T::StreamGet(s_->stream);
    }
    return Counted(c);
  }

  Int Counted(Int c) {
    count_ += c != kEnd;
    return c;
  }

  Refilled Refill() {
    FILE* const f = s_->stream;
    if (f == nullptr) return Refilled::kEmpty;
    const bool first = s_->fileBuffer == nullptr;
    if (first) {
      const long pos = ftell(f);
      if (pos == -1) {
        mode_ = SCAN_SOURCE_STREAM;  // cannot be repositioned: read directly from now on
        return Refilled::kDirect;
      }
      s_->startPos = pos;
      s_->fileBuffer = static_cast<char*>(malloc(T::kFileBufferSize));
      if (s_->fileBuffer == nullptr) return Refilled::kEmpty;
      remaining_ = 0;
    }
    char* const buf = s_->fileBuffer;
    // A partial wide unit stays in front of the next block.
    size_t held = remaining_;
    if (held != 0) memmove(buf, cur_, held);
    if (first && s_->startPos == 0) {
      const size_t n = fread(buf, 1, T::kMarkSize, f);
      if (n == T::kMarkSize && T::IsMark(reinterpret_cast<unsigned char*>(buf))) {
        s_->fileConsumed += n;  // so the final repositioning lands after the mark too
      } else {
        held = n;
      }
    }
    held += fread(buf + held, 1, SCAN_READ_BLOCK, f);
    cur_ = buf;
    remaining_ = held;
    mode_ |= SCAN_SOURCE_LOADED;
    const size_t tail = T::kFileBufferSize - held;
    memset(buf + held, 0, tail < T::kUnit ? tail : T::kUnit);
    return held >= T::kUnit ? Refilled::kData : Refilled::kEmpty;
  }

  static constexpr size_t kNoLimit = ~size_t{0} / 2;  // never used up, whatever is read or given back

  ScanSource* s_;
  size_t field_ = kNoLimit;
  const char* cur_;
  size_t remaining_;
  unsigned int mode_;
  size_t stringStart_;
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
