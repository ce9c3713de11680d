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

SharedParts SharedNameParts(const std::vector<std::string>& names) {
  SharedParts shared;
  if (names.empty()) {
    return shared;
  }
  size_t shortest = names[0].size();
  size_t prefix = names[0].size();
  size_t suffix = names[0].size();
  for (const std::string& name : names) {
    shortest = std::min(shortest, name.size());
    prefix = std::min(prefix, name.size());
    suffix = std::min(suffix, name.size());
    size_t p = 0;
    while (p < prefix && name[p] == names[0][p]) ++p;
    prefix = p;
    size_t q = 0;
    while (q < suffix && name[name.size() - 1 - q] == names[0][names[0].size() - 1 - q]) ++q;
    suffix = q;
  }
  const std::string& first = names[0];
  const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  // Whole characters only: a prefix ends, a suffix starts, at a character's first byte.
  while (prefix > 0 && prefix < first.size() && continuation(first[prefix])) --prefix;
  while (suffix > 0 && continuation(first[first.size() - suffix])) --suffix;
  suffix = std::min(suffix, shortest - std::min(shortest, prefix));
  while (suffix > 0 && continuation(first[first.size() - suffix])) --suffix;
  shared.prefix = prefix;
  shared.suffix = suffix;
  return shared;
}

std::string FitLabel(const std::string& text, size_t maxChars, SharedParts shared) {
  // The byte offset of each character, and of the end.
  std::vector<size_t> at;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) at.push_back(i);
  }
  const size_t n = at.size();
  at.push_back(text.size());
  if (n <= maxChars) {
    return text;
  }
  if (maxChars == 0) {
    return std::string();
  }
  const std::string ellipsis = "\xE2\x80\xA6";
  const auto chars = [&](size_t from, size_t to) { return text.substr(at[from], at[to] - at[from]); };
  // The characters the shared prefix and suffix cover; the rest tells this name apart.
  size_t begin = static_cast<size_t>(std::lower_bound(at.begin(), at.end() - 1, std::min(shared.prefix, text.size())) -
                                     at.begin());
  size_t end = static_cast<size_t>(
      std::lower_bound(at.begin(), at.end() - 1, text.size() - std::min(shared.suffix, text.size())) - at.begin());
  if (end <= begin) {
    begin = 0;
    end = n;
  }
  const auto width = [&](size_t from, size_t to) { return (to - from) + (from > 0) + (to < n); };
  if (width(begin, end) <= maxChars) {
    // Grow the window around the distinct part, a character to each side in turn.
    for (bool grew = true; grew;) {
      grew = false;
      if (begin > 0 && width(begin - 1, end) <= maxChars) {
        --begin;
        grew = true;
      }
      if (end < n && width(begin, end + 1) <= maxChars) {
        ++end;
        grew = true;
      }
    }
    return (begin > 0 ? ellipsis : "") + chars(begin, end) + (end < n ? ellipsis : "");
  }
  // Too long even alone: its start and its end, the middle dropped.
  const size_t marks = (begin > 0) + (end < n);
  if (maxChars < marks + 3) {
    return chars(begin, begin + maxChars - 1) + ellipsis;
  }
  const size_t keep = maxChars - marks - 1;
  const size_t head = keep / 2;
  return (begin > 0 ? ellipsis : "") + chars(begin, begin + head) + ellipsis + chars(end - (keep - head), end) +
         (end < n ? ellipsis : "");
}

}  // namespace inspector
