// The spreadsheet (--xlsx), written beside the report.
#pragma once

#include <memory>
#include <string>

#include "inspector/report/writer.h"

namespace inspector {

// Opened at once, so that an unusable path is refused before the run; Close writes the
// file. Null with a one-line `error` on failure. Its Image appends to `out` a note for
// stderr, when a text had to be cut to what a cell holds.
std::unique_ptr<ReportWriter> OpenXlsxWriter(const std::string& path, const Record* golden, bool limits,
                                             std::string& error);
bool CloseXlsxWriter(ReportWriter& writer, std::string& error);

}  // namespace inspector
