// Small text helpers shared by the renderings.
#include <stdio.h>
#include <stdlib.h>

#include "tools/inspector/report.h"

namespace inspector {

std::string HexBytes(const uint8_t* bytes, size_t count, const char* separator) {
  std::string out;
  // Room for two digits and the terminator.
  char buf[4];
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) {
      out += separator;
    }
    snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

std::string PrintableText(const uint8_t* bytes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return out;
}

std::string FloatText(float value) {
  char buf[32];
  // Stops at the shortest text that reads back as the same float, so 0.1f gives "0.1". Nine digits
  // are enough for any finite float. NaN equals nothing and simply runs through all four.
  for (int precision = 6; precision <= 9; ++precision) {
    snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    if (strtof(buf, nullptr) == value) {
      break;
    }
  }
  return buf;
}

std::string FNumberText(float value) {
  std::string text = FloatText(value);
  // A bare integer such as "2" becomes "2.0"; a point, an exponent, inf or nan is left alone.
  if (text.find_first_of(".ein") == std::string::npos) {
    text += ".0";
  }
  return "f/" + text;
}

}  // namespace inspector
