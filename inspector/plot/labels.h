// Labels in a picture: where each goes without overlapping, and how long it may be.
#pragma once

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

namespace inspector {

// Vertical label placement in one column. Each label is a band of `height` around its
// centre; `wanted` lists the centres in order of priority. A label goes to the free
// place nearest its wanted centre within `maxShift`, inside [top, bottom], overlapping
// neither a `reserved` band nor a label placed before it; one that finds none is not
// drawn (it is counted under "and N more"). Returns the centres, NaN for those.
std::vector<double> PlaceLabels(const std::vector<double>& wanted, double height, double top, double bottom,
                                double maxShift, const std::vector<std::pair<double, double>>& reserved);

// `text` cut to at most `maxChars` characters (UTF-8 aware) by dropping its start,
// marked with "…": the end of a file name tells modules apart.
std::string FitLabel(const std::string& text, size_t maxChars);

// The characters of a UTF-8 text (its bytes that start one).
size_t CharCount(const std::string& s);

}  // namespace inspector
