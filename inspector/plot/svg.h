// Writing SVG pictures: a checked output stream and the parts every picture shares.
#pragma once

#include <stdio.h>

#include <string>

namespace inspector {

// An SVG file being written: every write is checked and the first failure kept with
// its errno, so that the plot's end says in one place whether all of it went out.
class SvgOut {
 public:
  explicit SvgOut(FILE* file) : file_(file) {}
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Flushes the stream; true if everything was written, else false with errno set to
  // the first failure's.
  bool Finish();

 private:
  FILE* file_;
  int error_ = 0;
};

std::string XmlEscape(const std::string& text);  // for SVG text and attributes
// The opening of a picture: the svg element, its style sheet, title and white page.
void SvgBegin(SvgOut& out, double width, double height, const char* style, const std::string& title);

}  // namespace inspector
