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

// What every name of a lot begins and ends with, in bytes (whole UTF-8 characters, and
// never overlapping in the shortest name): "LOT42-0001-OUT-AF2.bin" and
// "LOT42-0002-OUT-AF2.bin" share "LOT42-000" and "-OUT-AF2.bin".
struct SharedParts {
  size_t prefix = 0;
  size_t suffix = 0;
};
SharedParts SharedNameParts(const std::vector<std::string>& names);

// `text` cut to at most `maxChars` characters (UTF-8 aware), keeping what tells it from
// the other names: the part between `shared`'s prefix and suffix, with as much around it
// as fits, each cut marked "…" ("…2-0001-OUT…"). Where that part alone is too long, or
// nothing is shared, it is cut in its middle, so that its start and its end stay.
std::string FitLabel(const std::string& text, size_t maxChars, SharedParts shared = SharedParts());

// The characters of a UTF-8 text (its bytes that start one).
size_t CharCount(const std::string& s);

}  // namespace inspector
