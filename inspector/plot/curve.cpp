// The aperture plot: the module's sensitivity curve (ratio against actuator code),
// the calibration points the code computation uses, and the six virtual apertures.
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "inspector/plot/curve.h"
#include "inspector/plot/svg.h"
#include "inspector/schema/description.h"
#include "inspector/text/format.h"
#include "module/k418qmz_facts.h"
#include "module/va_tables.h"

namespace inspector {
namespace {

using HalCamera::k418qmz::kVaCurveRows;
using HalCamera::k418qmz::vaCodeCurve;
using HalCamera::k418qmz::vaSensitivityRatio;

// The plot area is what the margins leave of the 900 by 560 canvas: x from 70 to 870, y from 50 to
// 500. CodeX, Axes::Y and the f-number scale all derive from these constants, so a change here
// moves grid, markers and labels together. The top margin also has to hold the heading at y 28 and
// the build note at kTop - 6.
constexpr double kWidth = 900;
constexpr double kHeight = 560;
constexpr double kLeft = 70;
constexpr double kRight = 30;
constexpr double kTop = 50;
constexpr double kBottom = 60;
// Held as a double because std::clamp in CodeX and RatioAt needs its three arguments to be of one
// type, and so that the division in CodeX keeps its fraction.
constexpr double kMaxCode = HalCamera::k418qmz::kVaEndCodeHigh;
// The ends of the code range, where the computation fixes the widest and the narrowest
// calibrated aperture.
constexpr unsigned kEndCodeLow = HalCamera::k418qmz::kVaEndCodeLow;
constexpr unsigned kEndCodeHigh = HalCamera::k418qmz::kVaEndCodeHigh;
constexpr float kEndFNumberLow = HalCamera::k418qmz::kVaCalibFNumbers[0];
constexpr float kEndFNumberHigh = HalCamera::k418qmz::kVaCalibFNumbers[HalCamera::k418qmz::kVaCalibPositions - 1];
constexpr double kMinF = 1.2;  // the f-number axis of the plot without a curve
constexpr double kMaxF = 4.2;

// What the picture draws of a record: the calibration entries and the six virtual
// apertures.
constexpr FieldId kCalibResult = Field("va_calib.result");
constexpr FieldId kCalibCount = Field("va_calib.count");
constexpr FieldList kCalibFNumber = Fields("va_calib.entries.#.f_number");
constexpr FieldList kCalibCodeA = Fields("va_calib.entries.#.code_a");
constexpr FieldList kCalibCodeB = Fields("va_calib.entries.#.code_b");
constexpr FieldList kVirtualFNumber = Fields("virtual_va.entries.#.f_number");
constexpr FieldList kVirtualCode = Fields("virtual_va.entries.#.code");

uint16_t Code(const Record& r, FieldId f) {
  return static_cast<uint16_t>(r[f].number);
}

// Linear from code 0 at x 70 to kMaxCode at x 870. A code outside that range is drawn on the
// nearer edge, while the data-code attributes and labels still give its real value.
double CodeX(double code) {
  return kLeft + std::clamp(code, 0.0, kMaxCode) / kMaxCode * (kWidth - kLeft - kRight);
}

// The ratio scale of the curve picture. SVG's y grows downwards, so minRatio lands at y 500 and
// maxRatio at y 50. maxRatio must be greater than minRatio, or Y divides by zero; CurvePlot sets
// this up before its first use.
struct Axes {
  double minRatio;
  double maxRatio;
  double Y(double ratio) const {
    return kHeight - kBottom - (ratio - minRatio) / (maxRatio - minRatio) * (kHeight - kTop - kBottom);
  }
};

// The curve's ratio at a code, linear between rows (codes above the table take its end).
double RatioAt(double code) {
  code = std::clamp(code, 0.0, kMaxCode);
  // Starts at row 1 because each step looks at the segment ending in row r. The first row whose
  // code reaches the wanted one closes the segment, which relies on the codes never falling from
  // row to row.
  for (unsigned r = 1; r < kVaCurveRows; ++r) {
    if (vaCodeCurve[r] >= code) {
      const double c0 = vaCodeCurve[r - 1];
      const double c1 = vaCodeCurve[r];
      // The share of the segment covered: between rows at codes 100 and 200, code 150 gives 0.5.
      // Two rows with the same code have no width, so t stays 0 instead of dividing by zero.
      const double t = c1 > c0 ? (code - c0) / (c1 - c0) : 0.0;
      return vaSensitivityRatio[r - 1] + (vaSensitivityRatio[r] - vaSensitivityRatio[r - 1]) * t;
    }
  }
  // Reached when the last row's code is still below the wanted one: the curve continues flat from
  // there.
  return vaSensitivityRatio[kVaCurveRows - 1];
}

// Puts the marker on the curve: its height is the ratio at the code, and the f-number is only
// recorded as an attribute. `extra` goes into the tag as it is, so it must be well-formed
// attribute text with its own leading space.
void Point(SvgOut& out, const Axes& axes, const char* cls, const std::string& fNumber, unsigned code,
           const char* extra) {
  out.Printf("<circle class=\"%s\" data-f-number=\"%s\" data-code=\"%u\"%s cx=\"%.2f\" cy=\"%.2f\" r=\"5\"/>\n", cls,
             fNumber.c_str(), code, extra, CodeX(code), axes.Y(RatioAt(code)));
}

// Enough of a build-id to tell builds apart in a caption.
std::string ShortId(const std::string& id) {
  return id.empty() ? std::string("none") : id.substr(0, 8);
}

// Has to run before anything else is drawn, as it starts the document and sets the style classes
// that both pictures' shapes refer to by name. The closing svg tag is left to the callers. The
// heading carries the image's file name, hence the escaping.
void Header(SvgOut& out, const std::string& title, const std::string& heading) {
  SvgBegin(out, kWidth, kHeight,
           ".curve{fill:none;stroke:#1f5fa8;stroke-width:1.5}.grid{stroke:#ddd}.axis{stroke:#333}"
           ".calibration-point{fill:#d9480f}.end-point{fill:#fff;stroke:#d9480f;stroke-width:1.5}"
           ".virtual-aperture{fill:#2b8a3e}.note{fill:#555;font-size:11px}",
           title);
  out.Printf("<text x=\"%.0f\" y=\"28\" font-size=\"15\">%s</text>\n", kLeft, XmlEscape(heading).c_str());
}

void CodeGrid(SvgOut& out, double (*x)(double)) {
  constexpr int kHigh = HalCamera::k418qmz::kVaEndCodeHigh;
  // The bound of kHigh + 1 together with std::min puts a last line on the top code when that is
  // one short of a multiple of 512: with a top of 4095, the step at 4096 is drawn and labelled as
  // 4095.
  for (int code = 0; code <= kHigh + 1; code += 512) {
    const double at = x(std::min(code, kHigh));
    out.Printf("<line class=\"grid\" x1=\"%.2f\" y1=\"%.0f\" x2=\"%.2f\" y2=\"%.0f\"/>\n", at, kTop, at,
               kHeight - kBottom);
    out.Printf("<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\">%d</text>\n", at, kHeight - kBottom + 18,
               std::min(code, kHigh));
  }
}

// Another build of the plug-in: its curve is not known here, so the picture shows only
// its answers, the codes against their f-numbers.
void WriteAnswersPlot(SvgOut& out, const Record& r, const std::string& pluginBuildId) {
  const std::string& label = r[Field("file")].text;
  // Here the height stands for the f-number itself: f/1.2 is at y 500, f/2.7 halfway at 275, f/4.2
  // at 50. Values outside are held at the edge, but their labels keep the true number.
  const auto y = [](double f) {
    return kHeight - kBottom - (std::clamp(f, kMinF, kMaxF) - kMinF) / (kMaxF - kMinF) * (kHeight - kTop - kBottom);
  };
  Header(out, "K418QMZ aperture codes: " + label, "Aperture codes the plug-in produced: " + label);
  CodeGrid(out, CodeX);
  // f/1.4 to f/4.2 in steps of 0.4, counted in tenths so that no step drifts.
  for (int tenths = 14; tenths <= 42; tenths += 4) {
    const double f = tenths / 10.0;
    out.Printf("<line class=\"grid\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\"/>\n", kLeft, y(f), kWidth - kRight,
               y(f));
    out.Printf("<text x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\">f/%.1f</text>\n", kLeft - 8, y(f) + 4, f);
  }
  out.Printf("<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">actuator code</text>\n", (kLeft + kWidth - kRight) / 2,
             kHeight - 16);
  out.Printf("<g id=\"calibration\">\n");
  // A result other than 0 leaves the group in place but empty, and the virtual apertures below are
  // still drawn.
  if (r[kCalibResult].number == 0) {
    // The count comes from the record, so it is capped at the number of entries the field lists
    // have; a larger one would index past their end.
    const uint32_t count =
        std::min<uint32_t>(static_cast<uint32_t>(r[kCalibCount].number), static_cast<uint32_t>(kCalibFNumber.size()));
    for (uint32_t i = 0; i < count; ++i) {
      const float f = r[kCalibFNumber[i]].real;
      // Both sets share the entry's f-number, so A and B lie at the same height and differ only in
      // x.
      for (const auto& [set, code] :
           {std::pair{"A", Code(r, kCalibCodeA[i])}, std::pair{"B", Code(r, kCalibCodeB[i])}}) {
        out.Printf(
            "<circle class=\"calibration-point\" data-f-number=\"%s\" data-code=\"%u\" data-set=\"%s\" "
            "cx=\"%.2f\" cy=\"%.2f\" r=\"5\"/>\n",
            FloatText(f).c_str(), code, set, CodeX(code), y(f));
      }
    }
  }
  out.Printf("</g>\n<g id=\"virtual-apertures\">\n");
  for (size_t i = 0; i < kVirtualCode.size(); ++i) {
    const float f = r[kVirtualFNumber[i]].real;
    const uint16_t code = Code(r, kVirtualCode[i]);
    // The path starts at the diamond's top corner, then runs to the right, bottom and left ones, 6
    // units each way. Starting at y(f) - 6 therefore centres it on the value.
    out.Printf(
        "<path class=\"virtual-aperture\" data-f-number=\"%s\" data-code=\"%u\" "
        "d=\"M %.2f %.2f l 6 6 l -6 6 l -6 -6 z\"/>\n",
        FloatText(f).c_str(), code, CodeX(code), y(f) - 6);
    const bool leftSide = code > 3400;  // keep the label inside the picture
    out.Printf("<text x=\"%.2f\" y=\"%.2f\" fill=\"#2b8a3e\"%s>%s: %u</text>\n", CodeX(code) + (leftSide ? -9 : 9),
               y(f) + 4, leftSide ? " text-anchor=\"end\"" : "", FNumberText(f).c_str(), code);
  }
  out.Printf("</g>\n");
  out.Printf(
      "<text class=\"note\" id=\"curve-note\" data-plugin-build-id=\"%s\" x=\"%.0f\" y=\"%.0f\">No sensitivity "
      "curve: the plug-in (build id %s) is not the build this inspector was made with (%s).</text>\n",
      XmlEscape(pluginBuildId).c_str(), kLeft, kTop - 6, ShortId(pluginBuildId).c_str(),
      ShortId(kBuiltWithPluginBuildId).c_str());
  out.Printf(
      "<text class=\"note\" x=\"%.0f\" y=\"%.0f\">Shown: the calibration codes (GetOtpInfo(6)) and the "
      "virtual apertures (GetOTP) it produced.</text>\n",
      kLeft + 10, kTop + 18);
  out.Printf("</svg>\n");
}

// Later shapes cover earlier ones in SVG, so the order is grid, axes, curve, markers, legend.
void CurvePlot(SvgOut& out, const Record& r, bool sameBuild, const std::string& pluginBuildId) {
  // WriteAnswersPlot writes a complete document with its own header and closing tag, so this
  // branch must be taken before any output and must return.
  if (!sameBuild) {
    WriteAnswersPlot(out, r, pluginBuildId);
    return;
  }
  const std::string& label = r[Field("file")].text;
  // The first and last rows serve as the lowest and highest ratio, which holds as long as the
  // ratio rises along the table. Axes::Y does not clamp, so a row outside these two could leave
  // the plot area.
  Axes axes{vaSensitivityRatio[0], vaSensitivityRatio[kVaCurveRows - 1]};
  // Rounds outwards to halves, so that grid lines fall on both edges: ratios from 0.93 to 4.27
  // give an axis from 0.5 to 4.5.
  axes.minRatio = std::floor(axes.minRatio * 2) / 2;
  axes.maxRatio = std::ceil(axes.maxRatio * 2) / 2;
  // A flat or falling table would leave no positive height to divide by in Axes::Y.
  if (axes.maxRatio <= axes.minRatio) {
    axes.maxRatio = axes.minRatio + 1;
  }
  Header(out, "K418QMZ aperture sensitivity: " + label, "Aperture sensitivity curve: " + label);

  // Grid and axes.
  CodeGrid(out, CodeX);
  // Each ratio is computed from the step number rather than summed up, and the 1e-9 keeps the top
  // line from being lost to rounding. An axis from 0.5 to 4.5 gets nine lines.
  for (int half = 0; axes.minRatio + half * 0.5 <= axes.maxRatio + 1e-9; ++half) {
    const double ratio = axes.minRatio + half * 0.5;
    const double y = axes.Y(ratio);
    out.Printf("<line class=\"grid\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\"/>\n", kLeft, y, kWidth - kRight,
               y);
    out.Printf("<text x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\">%.1f</text>\n", kLeft - 8, y + 4, ratio);
  }
  out.Printf("<line class=\"axis\" x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\"/>\n", kLeft, kHeight - kBottom,
             kWidth - kRight, kHeight - kBottom);
  out.Printf("<line class=\"axis\" x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\"/>\n", kLeft, kTop, kLeft,
             kHeight - kBottom);
  out.Printf("<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">actuator code (vaCodeCurve)</text>\n",
             (kLeft + kWidth - kRight) / 2, kHeight - 16);
  out.Printf(
      "<text transform=\"translate(18 %.0f) rotate(-90)\" text-anchor=\"middle\">sensitivity ratio "
      "(vaSensitivityRatio)</text>\n",
      (kTop + kHeight - kBottom) / 2);

  // The curve, one vertex per row.
  out.Printf("<polyline class=\"curve\" points=\"");
  // Inside this loop `r` is the table row and hides the record of the same name.
  for (unsigned r = 0; r < kVaCurveRows; ++r) {
    out.Printf("%s%.2f,%.2f", r == 0 ? "" : " ", CodeX(vaCodeCurve[r]), axes.Y(vaSensitivityRatio[r]));
  }
  out.Printf("\"/>\n");

  // Calibration points as the computation takes them: f/2.0 and f/2.8 from the OTP,
  // f/1.4 and f/4.0 fixed at the ends of the code range.
  out.Printf("<g id=\"calibration\">\n");
  Point(out, axes, "end-point", FloatText(kEndFNumberLow), kEndCodeLow, " data-set=\"fixed\"");
  // Entries 1 and 2 are read below, so at least three must have been filled; with a count of 2
  // only the fixed end points appear.
  if (r[kCalibResult].number == 0 && static_cast<uint32_t>(r[kCalibCount].number) >= 3) {
    for (size_t i = 1; i <= 2; ++i) {
      const float f = r[kCalibFNumber[i]].real;
      const uint16_t a = Code(r, kCalibCodeA[i]);
      const uint16_t b = Code(r, kCalibCodeB[i]);
      Point(out, axes, "calibration-point", FloatText(f), a, " data-set=\"A\"");
      Point(out, axes, "calibration-point", FloatText(f), b, " data-set=\"B\"");
      // The label is anchored at the higher of the two codes, so that it begins to the right of
      // both markers.
      const unsigned high = std::max(a, b);
      out.Printf("<text x=\"%.2f\" y=\"%.2f\" fill=\"#d9480f\">%s OTP</text>\n", CodeX(high) + 8,
                 axes.Y(RatioAt(high)) + 16, FNumberText(f).c_str());
    }
  }
  Point(out, axes, "end-point", FloatText(kEndFNumberHigh), kEndCodeHigh, " data-set=\"fixed\"");
  out.Printf("</g>\n");

  // The six virtual apertures GetOTP handed back.
  out.Printf("<g id=\"virtual-apertures\">\n");
  for (size_t i = 0; i < kVirtualCode.size(); ++i) {
    const uint16_t code = Code(r, kVirtualCode[i]);
    const float fNumber = r[kVirtualFNumber[i]].real;
    const double x = CodeX(code);
    // Unlike in the picture without a curve, the height comes from the code through the curve; the
    // f-number appears only in the label and the attribute.
    const double y = axes.Y(RatioAt(code));
    const std::string f = FloatText(fNumber);
    out.Printf(
        "<path class=\"virtual-aperture\" data-f-number=\"%s\" data-code=\"%u\" "
        "d=\"M %.2f %.2f l 6 6 l -6 6 l -6 -6 z\"/>\n",
        f.c_str(), code, x, y - 6);
    // Upright labels above each marker: a rising curve never crosses them.
    out.Printf("<text transform=\"translate(%.2f %.2f) rotate(-90)\" fill=\"#2b8a3e\">%s: %u</text>\n", x + 4, y - 12,
               FNumberText(fNumber).c_str(), code);
  }
  out.Printf("</g>\n");

  // Whose curve this is: the plug-in does not hand out its table.
  out.Printf(
      "<text class=\"note\" id=\"curve-note\" data-plugin-build-id=\"%s\" x=\"%.0f\" y=\"%.0f\">Curve: the "
      "inspector's own copy of the module's table; the plug-in is the build it was made with (build id "
      "%s).</text>\n",
      XmlEscape(pluginBuildId).c_str(), kLeft, kTop - 6, ShortId(pluginBuildId).c_str());

  // Legend.
  const double lx = kLeft + 20;
  // Each symbol is centred 4 units above its text's baseline, and the rows are 18 apart. The
  // diamond is given by its top corner, so it starts at ly + 44 to be centred at ly + 50, beside
  // the baseline at ly + 54.
  const double ly = kTop + 16;
  out.Printf("<g id=\"legend\">\n");
  out.Printf("<line class=\"curve\" x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\"/>", lx - 6, ly - 4, lx + 6, ly - 4);
  out.Printf("<text x=\"%.0f\" y=\"%.0f\">sensitivity curve</text>\n", lx + 14, ly);
  out.Printf("<circle cx=\"%.0f\" cy=\"%.0f\" r=\"5\" fill=\"#d9480f\"/>", lx, ly + 14);
  out.Printf("<text x=\"%.0f\" y=\"%.0f\">calibration codes A and B from the OTP</text>\n", lx + 14, ly + 18);
  out.Printf("<circle cx=\"%.0f\" cy=\"%.0f\" r=\"5\" fill=\"#fff\" stroke=\"#d9480f\"/>", lx, ly + 32);
  out.Printf("<text x=\"%.0f\" y=\"%.0f\">fixed end points %s (%u) and %s (%u)</text>\n", lx + 14, ly + 36,
             FNumberText(kEndFNumberLow).c_str(), kEndCodeLow, FNumberText(kEndFNumberHigh).c_str(), kEndCodeHigh);
  out.Printf("<path d=\"M %.0f %.0f l 6 6 l -6 6 l -6 -6 z\" fill=\"#2b8a3e\"/>", lx, ly + 44);
  out.Printf("<text x=\"%.0f\" y=\"%.0f\">virtual apertures (GetOTP)</text>\n", lx + 14, ly + 54);
  out.Printf("</g>\n</svg>\n");
}

}  // namespace

// The drawing functions return nothing, so the result of Finish is the only word on whether the
// picture was written. It has to come after the last output.
bool WriteSvgPlot(FILE* file, const Record& record, bool sameBuild, const std::string& pluginBuildId) {
  SvgOut out(file);
  CurvePlot(out, record, sameBuild, pluginBuildId);
  return out.Finish();
}

}  // namespace inspector
