// Label placement and fitting.
#include "inspector/plot/labels.h"

#include <algorithm>
#include <cmath>

namespace inspector {

size_t CharCount(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<double> PlaceLabels(const std::vector<double>& wanted, double height, double top, double bottom,
                                double maxShift, const std::vector<std::pair<double, double>>& reserved) {
  std::vector<std::pair<double, double>> taken = reserved;
  std::vector<double> placed;
  const double halfHeight = height / 2;
  const auto fits = [&](double centre) {
    if (centre - halfHeight < top || centre + halfHeight > bottom) {
      return false;
    }
    return std::none_of(taken.begin(), taken.end(), [&](const std::pair<double, double>& band) {
      return centre + halfHeight > band.first && centre - halfHeight < band.second;
    });
  };
  for (double want : wanted) {
    double at = std::nan("");
    // The wanted place, then ever farther from it, a pixel at a time, on either side.
    for (int pixels = 0; pixels <= maxShift && std::isnan(at); ++pixels) {
      const double shift = pixels;
      if (fits(want + shift)) {
        at = want + shift;
      } else if (fits(want - shift)) {
        at = want - shift;
      }
    }
    if (!std::isnan(at)) {
      taken.push_back({at - halfHeight, at + halfHeight});
    }
    placed.push_back(at);
  }
  return placed;
}

std::string FitLabel(const std::string& text, size_t maxChars) {
  if (CharCount(text) <= maxChars) {
    return text;
  }
  if (maxChars == 0) {
    return std::string();
  }
  // Keep the last maxChars - 1 characters behind the ellipsis.
  size_t keep = maxChars - 1;
  size_t at = text.size();
  while (at > 0 && keep > 0) {
    --at;
    if ((text[at] & 0xC0) != 0x80) {
      --keep;
    }
  }
  return "\xE2\x80\xA6" + text.substr(at);
}

}  // namespace inspector
