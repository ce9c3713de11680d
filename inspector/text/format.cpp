// Text helpers shared by the writers and the plots.
#include "inspector/text/format.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace inspector {

std::string Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[128];
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string text;
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    text.resize(static_cast<size_t>(n) + 1);
    if (vsnprintf(text.data(), text.size(), format, again) == n) {
      text.resize(static_cast<size_t>(n));
    } else {
      text.clear();
    }
  }
  va_end(again);
  return text;
}

std::string HexBytes(const uint8_t* bytes, size_t count, const char* separator) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) {
      out += separator;
    }
    out += Sprintf("%02X", bytes[i]);
  }
  return out;
}

std::string LowerHex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(2 * count, '0');
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::string PrintableText(const uint8_t* bytes, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return out;
}

std::string FloatText(float value) {
  std::string text;
  for (int precision = 6; precision <= 9; ++precision) {
    text = Sprintf("%.*g", precision, static_cast<double>(value));
    if (strtof(text.c_str(), nullptr) == value) {
      break;
    }
  }
  return text;
}

std::string FNumberText(float value) {
  std::string text = FloatText(value);
  if (text.find_first_of(".ein") == std::string::npos) {
    text += ".0";
  }
  return "f/" + text;
}

}  // namespace inspector
