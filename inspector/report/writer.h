// The report's writers, one per output form, fed the records of a run in input order;
// and the plots, which take their values from the same records.
#pragma once

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "inspector/host/inspection.h"
#include "inspector/schema/description.h"

namespace inspector {

struct Summary {
  int images = 0;
  int passed = 0;      // checksum tested and good
  int failed = 0;      // checksum tested and bad
  int notChecked = 0;  // module id other than the checksummed one: accepted without a checksum
  int aborted = 0;     // not inspected to the end: unusable, crashed or timed out
  int unusable = 0;
  int crashed = 0;
  int timedOut = 0;
  bool golden = false;  // compared with a golden image: the two counts below
  int goldenIdentical = 0;
  int goldenDifferent = 0;

  void Count(const Record& record);
};

enum class OutputForm { kText, kJson, kCsv };

// Begin once, Image per input file in input order, Summary once at the end; each
// appends its text to `out`. Image may run in the child that inspected the image (the
// writer is made before the children are forked), so that the rendering runs in
// parallel; the caller puts the texts on the stream in order.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void Begin(std::string& /*out*/) {}
  virtual void Image(const Record& record, std::string& out) = 0;
  virtual void Summary(const inspector::Summary& summary, std::string& out) = 0;
};

// `golden`: the golden image's record when the run compares with one (kept alive by
// the caller), else null.
std::unique_ptr<ReportWriter> MakeTextWriter(const Record* golden);
std::unique_ptr<ReportWriter> MakeJsonWriter(const Record* golden);
std::unique_ptr<ReportWriter> MakeCsvWriter(const Record* golden);
std::unique_ptr<ReportWriter> MakeWriter(OutputForm form, const Record* golden);

// The spreadsheet (--xlsx): opened at once, so that an unusable path is refused before
// the run; Close writes the file. Null with a one-line `error` on failure.
std::unique_ptr<ReportWriter> OpenXlsxWriter(const std::string& path, const Record* golden, std::string& error);
bool CloseXlsxWriter(ReportWriter& writer, std::string& error);

// CSV cells: RFC 4180 quoting where a value holds a comma, a quote, a CR or an LF.
void WriteCsvCell(std::string& line, std::string_view text);
// A text cell as a spreadsheet must not take it for a formula: one beginning with '=',
// '+', '-', '@', TAB or CR gets a leading single quote (OWASP's CSV-injection advice).
std::string SpreadsheetSafe(std::string_view text);
// A JSON string literal of `text`.
void WriteJsonString(std::string& out, std::string_view value);
// The one-line summary the text report ends with.
std::string SummaryLine(const inspector::Summary& summary);

// The sensitivity curve with the calibration points and the six virtual apertures.
// The curve is the inspector's own copy of the module's table, drawn only when the
// loaded plug-in is the build this inspector was made with (`sameBuild`); otherwise
// only what the plug-in produced is drawn, against the f-number.
bool WriteSvgPlot(FILE* file, const Record& record, bool sameBuild, const std::string& pluginBuildId);

// One image's values for the batch plot.
struct SpreadPoint {
  std::string label;
  uint16_t vaCode[HalCamera::kVirtualVaCount] = {};
  float vaFNumber[HalCamera::kVirtualVaCount] = {};
  uint32_t afCount = 0;
  int16_t lensPos[4] = {};
};
// The plot's values of an inspected image, from its record.
SpreadPoint SpreadPointOf(const Record& record);

// Several images: the spread of the six virtual-aperture codes and of the autofocus
// lens positions, outliers marked and named. `golden` (may be null) is drawn as a line.
bool WriteSpreadPlot(FILE* out, const std::vector<SpreadPoint>& points, const SpreadPoint* golden);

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

// Shared formatting helpers.
std::string HexBytes(const uint8_t* bytes, size_t count, const char* separator);
std::string XmlEscape(const std::string& text);  // for SVG text and attributes
// The opening of a picture: the svg element, its style sheet, title and white page.
void SvgBegin(SvgOut& out, double width, double height, const char* style, const std::string& title);

}  // namespace inspector
