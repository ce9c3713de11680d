/*
 * Gathers a field's values one at a time and turns them into capability figures without storing
 * the values. Capability passes each value to its Accumulator and counts the ones beyond a limit;
 * FiguresOf then combines both with the limits. It settles first why Cp or Cpk would be undefined,
 * and divides only where no reason was found.
 */
#include "inspector/gate/capability.h"

#include <algorithm>
#include <cmath>

namespace inspector::gate {

void Accumulator::Add(double value) {
  ++count_;
  if (count_ == 1) {
    min_ = max_ = value;
  } else {
    min_ = std::min(min_, value);
    max_ = std::max(max_, value);
  }
  const double delta = value - mean_;
  mean_ += delta / static_cast<double>(count_);
  // Multiplies the distance from the old mean by the distance from the new one, so the order of
  // these three lines matters. For 2 then 4: delta 2, mean 3, squares 2 * 1 = 2, deviation sqrt(2
  // / 1) = 1.41.
  squares_ += delta * (value - mean_);
}

double Accumulator::SampleDeviation() const {
  return count_ < 2 ? 0 : std::sqrt(squares_ / static_cast<double>(count_ - 1));
}

void Capability::Add(double value) {
  values_.Add(value);
  if ((lower_ && value < *lower_) || (upper_ && value > *upper_)) ++outside_;
}

const char* UndefinedText(Undefined why) {
  switch (why) {
    case Undefined::kNone: return "";
    case Undefined::kTooFew: return "fewer than 2 values";
    case Undefined::kNoDeviation: return "no deviation";
    case Undefined::kOpenSide: return "one side open";
    case Undefined::kNoLimits: return "no limits";
  }
  return "";
}

Figures FiguresOf(const Accumulator& values, size_t outside, std::optional<double> lower, std::optional<double> upper) {
  Figures f;
  f.count = values.count();
  f.outside = outside;
  if (f.count > 0) {
    f.mean = values.mean();
    f.min = values.min();
    f.max = values.max();
  }
  f.deviation = values.SampleDeviation();
  Undefined data = Undefined::kNone;  // what the values leave undefined
  if (f.count < 2) {
    data = Undefined::kTooFew;
  } else if (f.deviation == 0 || f.min == f.max) {
    data = Undefined::kNoDeviation;
  }
  if (!lower && !upper) {
    f.cpWhy = f.cpkWhy = Undefined::kNoLimits;
  } else {
    // A missing side outranks the data's reason for Cp: one value with just a lower limit gives
    // kOpenSide here and kTooFew for Cpk.
    f.cpWhy = lower && upper ? data : Undefined::kOpenSide;
    f.cpkWhy = data;
  }
  if (f.cpWhy == Undefined::kNone) f.cp = (*upper - *lower) / (6 * f.deviation);
  if (f.cpkWhy == Undefined::kNone) {
    // At least one limit exists here, so infinity is replaced. Limits 0 and 10, mean 4 and
    // deviation 1 give Cpk 4 / 3 = 1.33; a mean beyond a limit makes it negative.
    double distance = INFINITY;
    if (upper) distance = std::min(distance, *upper - f.mean);
    if (lower) distance = std::min(distance, f.mean - *lower);
    f.cpk = distance / (3 * f.deviation);
  }
  return f;
}

}  // namespace inspector::gate
