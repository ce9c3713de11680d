// The parts every picture shares.
#include "inspector/plot/svg.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

namespace inspector {

// Writes SVG text to a stream and remembers the first error, so a caller can print many pieces and
// ask once, through Finish, whether they went out. SvgBegin leaves the svg element open for the
// caller to close. Printf escapes nothing, so free text has to go through XmlEscape first.
void SvgOut::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (vfprintf(file_, format, args) < 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  va_end(args);
}

bool SvgOut::Finish() {
  if (fflush(file_) != 0 && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
  // Picks up an error flag that no call here reported; its cause is no longer known, so EIO stands
  // for it.
  if (error_ == 0 && ferror(file_) != 0) {
    error_ = EIO;
  }
  errno = error_;
  return error_ == 0;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control bytes are not allowed in XML 1.0 text.
        out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
    }
  }
  return out;
}

void SvgBegin(SvgOut& out, double width, double height, const char* style, const std::string& title) {
  out.Printf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
      "font-family=\"sans-serif\" font-size=\"12\">\n",
      width, height, width, height);
  out.Printf("<style>%s</style>\n<title>%s</title>\n", style, XmlEscape(title).c_str());
  out.Printf("<rect width=\"100%%\" height=\"100%%\" fill=\"#fff\"/>\n");
}

}  // namespace inspector
