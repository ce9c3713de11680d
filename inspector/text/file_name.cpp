// The escaped form of file names.
#include "inspector/text/file_name.h"

#include <stdint.h>

namespace inspector {

// The ranges of the second byte exclude the overlong forms, the surrogates and values
// above U+10FFFF.
size_t Utf8SequenceAt(std::string_view s, size_t at, uint32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b0 = byte(at);
  if (b0 < 0x80) {
    codePoint = b0;
    return 1;
  }
  size_t length;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - at < length) {
    return 0;
  }
  uint32_t value = b0 & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const uint8_t b = byte(at + i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
      return 0;
    }
    value = value << 6 | (b & 0x3F);
  }
  codePoint = value;
  return length;
}

namespace {

bool IsControl(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void AppendHexByte(std::string& out, uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EscapeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    uint32_t codePoint = 0;
    const size_t length = Utf8SequenceAt(name, at, codePoint);
    if (length == 0) {
      AppendHexByte(out, static_cast<uint8_t>(name[at]));
      ++at;
      continue;
    }
    if (codePoint == '\\') {
      out += "\\\\";
    } else if (IsControl(codePoint)) {
      for (size_t i = 0; i < length; ++i) {
        AppendHexByte(out, static_cast<uint8_t>(name[at + i]));
      }
    } else {
      out.append(name.substr(at, length));
    }
    at += length;
  }
  return out;
}

bool UnescapeFileName(std::string_view escaped, std::string& out) {
  out.clear();
  out.reserve(escaped.size());
  for (size_t at = 0; at < escaped.size(); ++at) {
    const char c = escaped[at];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at + 1 < escaped.size() && escaped[at + 1] == '\\') {
      out += '\\';
      at += 1;
      continue;
    }
    if (at + 3 < escaped.size() && escaped[at + 1] == 'x') {
      const int hi = HexValue(escaped[at + 2]);
      const int lo = HexValue(escaped[at + 3]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi << 4 | lo);
        at += 3;
        continue;
      }
    }
    return false;
  }
  return true;
}

namespace {

bool AllCodePoints(std::string_view text, bool controlsAllowed) {
  for (size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    const size_t length = Utf8SequenceAt(text, at, codePoint);
    if (length == 0 || (!controlsAllowed && IsControl(codePoint))) {
      return false;
    }
    at += length;
  }
  return true;
}

}  // namespace

size_t Utf8Length(const unsigned char* s, size_t left) {
  uint32_t codePoint = 0;
  const size_t n = Utf8SequenceAt(std::string_view(reinterpret_cast<const char*>(s), left), 0, codePoint);
  return n >= 2 ? n : 0;
}

bool IsValidUtf8(std::string_view text) {
  return AllCodePoints(text, true);
}

bool IsPrintableUtf8(std::string_view text) {
  return AllCodePoints(text, false);
}

}  // namespace inspector
