// CSV cells, for the report and for the outlier list.
#pragma once

#include <string>
#include <string_view>

namespace inspector {

// RFC 4180 quoting where a value holds a comma, a quote, a CR or an LF.
void WriteCsvCell(std::string& line, std::string_view text);
// A text cell as a spreadsheet must not take it for a formula: one beginning with '=',
// '+', '-', '@', TAB or CR gets a leading single quote (OWASP's CSV-injection advice).
std::string SpreadsheetSafe(std::string_view text);

}  // namespace inspector
