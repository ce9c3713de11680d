// Process capability of one numeric field over a lot, against its rule's limits.
//
// The deviation is the sample standard deviation (divisor n - 1), as Cp and Cpk are
// defined on a lot that is a sample of the process; mean and deviation are kept with
// Welford's update, so a lot of values close together far from zero loses no digits.
//   Cp  = (USL - LSL) / (6 s)              both limits needed
//   Cpk = min(USL - mean, mean - LSL) / (3 s)   from the limits there are
// Neither is defined for fewer than two values, a deviation of 0 or no limit (Cp: a
// side open); the figures then say why.
#pragma once

#include <stddef.h>

#include <optional>

namespace inspector::gate {

class Accumulator {
 public:
  void Add(double value);
  size_t count() const { return count_; }
  double mean() const { return mean_; }
  double min() const { return min_; }
  double max() const { return max_; }
  // The sample standard deviation; 0 for fewer than two values.
  double SampleDeviation() const;

 private:
  size_t count_ = 0;
  double mean_ = 0;
  double squares_ = 0;  // sum of squared distances from the running mean
  double min_ = 0, max_ = 0;
};

// Why Cp or Cpk has no value.
enum class Undefined {
  kNone,         // it has one
  kTooFew,       // fewer than two values
  kNoDeviation,  // every value the same
  kOpenSide,     // Cp: a limit missing
  kNoLimits,     // no limit at all
};
const char* UndefinedText(Undefined why);  // "fewer than 2 values", ...

struct Figures {
  size_t count = 0;
  double mean = 0, deviation = 0, min = 0, max = 0;  // mean, min, max: with count >= 1
  size_t outside = 0;                                // values below the lower or above the upper limit
  std::optional<double> cp, cpk;
  Undefined cpWhy = Undefined::kNone, cpkWhy = Undefined::kNone;
};

// The figures of `values` against the limits there are.
Figures FiguresOf(const Accumulator& values, size_t outside, std::optional<double> lower, std::optional<double> upper);

// One field over a lot, against its limits (inclusive: a value on a limit is inside).
class Capability {
 public:
  Capability(std::optional<double> lower, std::optional<double> upper) : lower_(lower), upper_(upper) {}
  void Add(double value);
  Figures Result() const { return FiguresOf(values_, outside_, lower_, upper_); }

 private:
  std::optional<double> lower_, upper_;
  Accumulator values_;
  size_t outside_ = 0;
};

}  // namespace inspector::gate
