// Row searches of the variable-aperture computation: the first row of a table whose
// value reaches a key, compared as float. A linear scan is the reference; on a
// non-decreasing table a bisection finds the same row in log time.
#pragma once

#include <stdint.h>

#include <cmath>

namespace HalCamera::va {

// True when every row is <= the next. A NaN anywhere makes it false, so such tables
// keep the linear scan.
inline bool IsNonDecreasing(const float* table, uint32_t size) {
  for (uint32_t r = 1; r < size; ++r) {
    if (!(table[r - 1] <= table[r])) {
      return false;
    }
  }
  return true;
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
// some row and true from it on. A NaN key reaches no row, as in the scan.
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
