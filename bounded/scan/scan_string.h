// String input of the general engine: %c, %s and %[. Every character and terminator
// reaches the destination through StringDest, which enforces its capacity.
#pragma once

#include <stdint.h>
#include <wchar.h>

#include "bounded_api/common.h"
#include "bounded/scan/scan_dest.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_format.h"
#include "bounded/scan/scan_run.h"
#include "bounded/scan/scan_state.h"

namespace bounded::scan {

enum class Taken { kNothing, kSome, kFull };

template <class Char, bool kString>
bool Accepts(const ScanState<Char, kString>& s, Int conv, Int ch) {
  using T = ScanTraits<Char>;
  if (conv == 's') return !T::IsStringSpace(ch);
  if (conv == kScanSetConversion) return s.set.Match(ch);
  return true;
}

// One character at a time: width, acceptance, and the store through the destination.
template <class Char, bool kString>
BOUNDED_NOINLINE Taken CharLoop(ScanState<Char, kString>& s, ScanDirective& d, StringDest& out) {
  using T = ScanTraits<Char>;
  Taken taken = Taken::kNothing;
  mbstate_t state{};  // the field's own conversion, flushed at its end
  for (;;) {
    const Int ch = s.in.Get();
    if (ch == kEnd || ch == kStop) break;
    if (!Accepts(s, d.conv, ch)) {
      s.in.Unget(ch);
      break;
    }
    taken = Taken::kSome;
    if (!d.suppress && T::Put(s.in, out, ch, state) == PutResult::kFull) return Taken::kFull;
  }
  if (taken != Taken::kNothing && !d.suppress && T::Finish(out, state) == PutResult::kFull) return Taken::kFull;
  return taken;
}

template <class Char, bool kString, bool kSet>
BOUNDED_ALWAYS_INLINE size_t AcceptedRun(const ScanState<Char, kString>& s, const char* at, size_t avail) {
  using T = ScanTraits<Char>;
  if constexpr (!kSet && sizeof(Char) == 1) return NonSpaceRun(at, avail);
  size_t n = 0;
  while (n < avail &&
         (kSet ? s.set.Match(T::Load(at + n * T::kUnit)) : !T::IsStringSpace(T::Load(at + n * T::kUnit)))) {
    ++n;
  }
  return n;
}

// Fast path for a memory string into a destination of the input's own width: the
// run of accepted characters is measured in place and, when it fits whole, stored
// with one block copy. Anything else is left to the character loop.
template <class Char, bool kString>
BOUNDED_ALWAYS_INLINE bool SameWidthRun(ScanState<Char, kString>& s, ScanDirective& d, StringDest& out) {
  if (!kString || d.suppress || out.Wide() != (sizeof(Char) != 1)) return false;
  const char* at = nullptr;
  const size_t left = s.in.Contiguous(at);
  const size_t n = d.conv == 'c'   ? left
                   : d.conv == 's' ? AcceptedRun<Char, kString, false>(s, at, left)
                                   : AcceptedRun<Char, kString, true>(s, at, left);
  if (n == 0 || !out.PutBlock(at, n)) return false;
  s.in.Skip(n);
  s.NoteEndAfterRun(n, left);
  return true;
}

// %c, %s and %[; `c` is the character read before the directive (given back here),
// `raw` the conversion character as written, `f` on it (moved to the set's ']').
template <class Char, bool kString>
bool StringInput(ScanState<Char, kString>& s, ScanDirective& d, Int c, Int raw, const Char*& f) {
  s.in.UngetBeyondField(c);      // read before the field began
  if (raw == '{') return false;  // a literal '{', a scan set once lower-cased, stops the scan
  if (d.wideDest == 0) d.wideDest = (raw == 'C' || raw == 'S') ? 1 : -1;  // only strings care
  const bool isChar = d.conv == 'c';
  if (isChar && !d.widthGiven) {
    d.width = 1;
    d.widthGiven = 1;
  }
  StringDest out;
  if (!d.suppress) {
    void* p = s.TakePointer();
    if (p == nullptr) return false;
    const uint32_t capacity = s.args.Capacity();
    const bool wide = d.wideDest > 0;
    if (capacity == 0 || capacity > (wide ? BOUNDED_MAX_WIDE_DEST_LEN : BOUNDED_MAX_DEST_LEN)) return false;
    out = StringDest(p, capacity, wide, !isChar);
  }
  if (d.conv == kScanSetConversion) {
    if (!s.set.Ready()) return false;
    if (!BuildScanSet(f, s.set)) {
      out.Clear();
      return false;
    }
  }
  s.in.BeginField(d);
  const Taken taken = SameWidthRun(s, d, out) ? Taken::kSome : CharLoop(s, d, out);
  if (taken == Taken::kFull) {
    out.Clear();  // the value did not fit: an empty string, and the scan stops
    return false;
  }
  if (taken == Taken::kNothing) return false;
  if (d.suppress) return true;
  if (!isChar) out.Terminate();
  ++s.stored;
  return true;
}

}  // namespace bounded::scan
