// A spreadsheet workbook (.xlsx) of typed cells: one worksheet of rows under a frozen
// header row with an autofilter, failing rows filled in colour, and a summary sheet of
// label/value pairs. Text is always a string cell, never a formula and never a number:
// a serial "000042", an all-digit fuse id or "=1+1" read back exactly as written.
// Rows are written to temporary files as they come (the library's constant-memory
// mode), so a lot of any size costs no more memory than one row; rows past what a
// worksheet holds go on in a next sheet.
// Built on libxlsxwriter; without it (CAM_HAVE_XLSXWRITER undefined) Open always fails.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace inspector {

struct XlsxCell {
  enum Kind { kEmpty, kNumber, kBool, kText };
  Kind kind = kEmpty;
  double number = 0;  // kNumber; a value that is not finite is written as text ("nan", "inf")
  bool flag = false;  // kBool
  std::string text;   // kText, UTF-8 (bytes that are not are written in the escaped form of file_name.h)

  static XlsxCell Empty() { return XlsxCell{}; }
  static XlsxCell Number(double value) { return XlsxCell{kNumber, value, false, {}}; }
  static XlsxCell Bool(bool value) { return XlsxCell{kBool, 0, value, {}}; }
  static XlsxCell Text(std::string value) { return XlsxCell{kText, 0, false, std::move(value)}; }
};

class XlsxBook {
 public:
  static bool Available();  // built with libxlsxwriter

  // The rows a worksheet holds, its header row included (a spreadsheet's limit).
  static constexpr uint32_t kSheetRows = 1048576;
  static constexpr size_t kSheetNameMax = 31;
  static constexpr size_t kCellChars = 32767;  // the most characters a cell holds

  // `sheetRows`: where the rows go on in a next sheet (lowered by the tests only).
  explicit XlsxBook(uint32_t sheetRows = kSheetRows);
  ~XlsxBook();  // without Close, nothing is written
  XlsxBook(const XlsxBook&) = delete;
  XlsxBook& operator=(const XlsxBook&) = delete;

  // Starts the book for `path` with the sheet `sheetName` (at most 31 characters, none
  // of []:*?/\) and its header row, and a second sheet `summaryName`. A path that cannot
  // be created fails here ("cannot create: No such file or directory"), not at Close.
  bool Open(const std::string& path, const std::string& sheetName, const std::vector<std::string>& header,
            const std::string& summaryName, std::string& error);
  // The next row; `highlight` fills it in colour (a failing image). Cells beyond the
  // header's columns are refused. A sheet that is full goes on in a next one of the same
  // columns ("images 2", ...). A text longer than a cell holds (32,767 characters) is cut
  // in its middle, marked "[… N characters cut …]", and `note` (if given) says so.
  bool AddRow(const std::vector<XlsxCell>& cells, bool highlight, std::string& error, std::string* note = nullptr);
  // The next line of the summary sheet, which comes after every sheet of rows.
  bool AddSummary(const std::string& label, const XlsxCell& value, std::string& error);
  // The next line of the summary sheet as cells from its first column (none: an empty line).
  bool AddSummaryRow(const std::vector<XlsxCell>& cells, std::string& error);
  // Writes the file; the error names what failed, e.g. "cannot write the workbook: No
  // space left on device (Zip generic error ZIP_ERRNO while creating the xlsx file)".
  // The library's own complaints on stderr are kept off it (see xlsx_book.cpp).
  bool Close(std::string& error);

 private:
  struct State;
  bool StartSheet(std::string& error);
  void EndSheet();
  bool WriteSummary(std::string& error);

  uint32_t sheetRows_;
  std::unique_ptr<State> state_;
};

}  // namespace inspector
