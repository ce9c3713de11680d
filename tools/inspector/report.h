// Renderings of an inspection: the readable report, one JSON line, the SVG plot.
#pragma once

#include <stdio.h>

#include <string>

#include "tools/inspector/inspection.h"

namespace inspector {

struct Summary {
  int images = 0;
  int passed = 0;      // checksum tested and good
  int failed = 0;      // checksum tested and bad
  int notChecked = 0;  // module id other than 0x4E: accepted without a checksum
  int aborted = 0;     // the inspection did not finish (the plug-in crashed)
};

void WriteTextReport(FILE* out, const Inspection& in);
void WriteTextSummary(FILE* out, const Summary& summary);

void WriteJsonReport(FILE* out, const Inspection& in);
void WriteJsonSummary(FILE* out, const Summary& summary);

// The sensitivity curve with the calibration points and the six virtual apertures.
bool WriteSvgPlot(FILE* out, const Inspection& in);

// Shared formatting helpers.
std::string HexBytes(const uint8_t* bytes, size_t count, const char* separator);
std::string PrintableText(const uint8_t* bytes, size_t count);
std::string FloatText(float value);    // shortest text that reads back as the same float
std::string FNumberText(float value);  // "f/2.0", as engineers write it

}  // namespace inspector
