// The comparison of a record with the golden image's: which decoded fields differ.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "inspector/schema/record.h"

namespace inspector {

// Fills the golden fields of `record` from its comparison with `golden`.
void CompareWithGolden(Record& record, const Record& golden);

// One differing field with both values, and their difference when both are numbers.
struct Difference {
  size_t index;
  std::string DeltaText(const Record& value, const Record& golden) const;  // "+5", "-0.25", or ""
};
// The decoded fields (not those naming the input) whose values differ, in schema order.
std::vector<Difference> Differences(const Record& record, const Record& golden);

}  // namespace inspector
