// Small text helpers shared by the renderings.
#include <stdio.h>
#include <stdlib.h>

#include "inspector/report.h"

namespace inspector {

// With count 0 the result is empty and bytes is not read. The separator goes between values, not
// after the last: 0A and FF with ":" give "0A:FF".
std::string HexBytes(const uint8_t* bytes, size_t count, const char* separator) {
  std::string out;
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

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The cast matters where plain char is signed: the bytes of a UTF-8 sequence would be
      // negative there, fall below 0x20 and turn into '?'.
      default:
        // Control bytes are not allowed in XML 1.0 text.
        out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
  }
  return out;
}

// Leaves the svg element open, so the caller writes the closing tag. The style is copied in as it
// stands; just the title is escaped.
void SvgBegin(FILE* out, double width, double height, const char* style, const std::string& title) {
  fprintf(out,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
          "font-family=\"sans-serif\" font-size=\"12\">\n",
          width, height, width, height);
  fprintf(out, "<style>%s</style>\n<title>%s</title>\n", style, XmlEscape(title).c_str());
  // Comes first because SVG paints in document order, and later shapes have to lie on top.
  fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"#fff\"/>\n");
}

}  // namespace inspector
