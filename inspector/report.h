// Renderings of an inspection: the readable report, one JSON line, the SVG plot.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "inspector/fields.h"
#include "inspector/inspection.h"

namespace inspector {

struct Summary {
  int images = 0;
  int passed = 0;      // checksum tested and good
  int failed = 0;      // checksum tested and bad
  int notChecked = 0;  // module id other than 0x4E: accepted without a checksum
  int aborted = 0;     // the inspection did not finish (the plug-in crashed)
  bool golden = false;  // compared with a golden image: the two counts below
  int goldenIdentical = 0;
  int goldenDifferent = 0;
};

// `golden`: the comparison with a golden image, a last section (or JSON key "golden").
void WriteTextReport(FILE* out, const Inspection& in, const GoldenComparison* golden = nullptr);
void WriteTextSummary(FILE* out, const Summary& summary);

void WriteJsonReport(FILE* out, const Inspection& in, const GoldenComparison* golden = nullptr);
void WriteJsonSummary(FILE* out, const Summary& summary);

// The sensitivity curve with the calibration points and the six virtual apertures.
// The curve is the inspector's own copy of the module's table, drawn only when the
// loaded plug-in is the build this inspector was made with (`sameBuild`); otherwise
// only what the plug-in produced is drawn, against the f-number.
bool WriteSvgPlot(FILE* out, const Inspection& in, bool sameBuild, const std::string& pluginBuildId);

// One image's values for the batch plot.
struct SpreadPoint {
  std::string label;
  uint16_t vaCode[HalCamera::kVirtualVaCount] = {};
  float vaFNumber[HalCamera::kVirtualVaCount] = {};
  uint32_t afCount = 0;
  int16_t lensPos[4] = {};
};

// Several images: the spread of the six virtual-aperture codes and of the autofocus
// lens positions, outliers marked and named. `golden` (may be null) is drawn as a line.
bool WriteSpreadPlot(FILE* out, const std::vector<SpreadPoint>& points, const SpreadPoint* golden);

// Shared formatting helpers.
std::string HexBytes(const uint8_t* bytes, size_t count, const char* separator);
std::string PrintableText(const uint8_t* bytes, size_t count);
std::string FloatText(float value);    // shortest text that reads back as the same float
std::string FNumberText(float value);  // "f/2.0", as engineers write it
std::string XmlEscape(const std::string& text);  // for SVG text and attributes
// The opening of a picture: the svg element, its style sheet, title and white page.
void SvgBegin(FILE* out, double width, double height, const char* style, const std::string& title);

}  // namespace inspector
