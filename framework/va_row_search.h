// Row searches of the variable-aperture computation: the first row of a table whose
// value reaches a key, compared as float. A linear scan is the reference; on a
// non-decreasing table a bisection finds the same row in log time.
#pragma once

#include <stdint.h>
#include <string.h>

#include <cmath>

namespace HalCamera::va {

// True when every row is <= the next. A NaN anywhere makes it false, so such tables
// keep the linear scan. The module installs its tables before every computation, so
// this runs as branch-free vector compares, sixteen rows per step.
inline bool IsNonDecreasing(const float* table, uint32_t size) {
  typedef float Floats __attribute__((vector_size(16)));
  typedef int32_t Masks __attribute__((vector_size(16)));
  const auto rows = [table](uint32_t first) {  // four rows from `first`, unaligned
    Floats v;
    memcpy(&v, table + first, sizeof v);
    return v;
  };
  Masks ordered = {-1, -1, -1, -1};
  uint32_t r = 1;
  for (; r + 16 <= size; r += 16) {  // each row r-1.. against the row after it
    ordered &= (rows(r - 1) <= rows(r)) & (rows(r + 3) <= rows(r + 4)) & (rows(r + 7) <= rows(r + 8)) &
               (rows(r + 11) <= rows(r + 12));
  }
  bool all = (ordered[0] & ordered[1] & ordered[2] & ordered[3]) != 0;
  for (; r < size; ++r) {
    all &= table[r - 1] <= table[r];
  }
  return all;
}

// First r in [start, stop) with table[r] >= key; stop when there is none.
inline uint32_t FirstRowLinear(const float* table, uint32_t start, uint32_t stop, float key) {
  for (uint32_t r = start; r < stop; ++r) {
    if (table[r] >= key) {
      return r;
    }
  }
  return stop;
}

// The same answer for a non-decreasing table: there "table[r] >= key" is false up to
// some row and true from it on. A NaN key reaches no row, as in the scan. Each halving
// step makes one compare and the loop has no early exit: about log2(stop - start) steps
// whatever the key.
inline uint32_t FirstRowBisect(const float* table, uint32_t start, uint32_t stop, float key) {
  if (start >= stop || std::isnan(key)) {
    return stop;
  }
  uint32_t lo = start;
  uint32_t count = stop - start;
  while (count > 0) {
    const uint32_t half = count / 2;
    if (table[lo + half] < key) {
      lo += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return lo;
}

inline uint32_t FirstRow(const float* table, bool sorted, uint32_t start, uint32_t stop, float key) {
  return sorted ? FirstRowBisect(table, start, stop, key) : FirstRowLinear(table, start, stop, key);
}

}  // namespace HalCamera::va
