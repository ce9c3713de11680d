// The workbook over libxlsxwriter.
#include "inspector/report/xlsx_book.h"

#include <stdio.h>
#include <unistd.h>

#include <cmath>

#include "inspector/text/file_name.h"

#ifdef CAM_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace inspector {

#ifdef CAM_HAVE_XLSXWRITER

namespace {

constexpr lxw_color_t kFailFill = 0xFFC7CE;  // the spreadsheet's own "bad" red

std::string Problem(const char* what, lxw_error err) {
  return std::string(what) + ": " + lxw_strerror(err);
}

// libxlsxwriter copies bytes into XML as they are: anything but UTF-8 would make the
// whole file unreadable.
std::string SafeText(const std::string& text) {
  return IsValidUtf8(text) ? text : EscapeFileName(text);
}

// libxlsxwriter prints its own complaints on stderr; the caller wants one line of its
// own. While a call that may complain runs, stderr goes to a scratch file, and the
// system error it names becomes part of the message. (The inspector writes its
// workbook from one thread, so nothing else of this process loses a line meanwhile.)
class LibraryComplaints {
 public:
  LibraryComplaints() {
    (void)fflush(stderr);  // stderr is the terminal's or a log's: nothing to tell if it fails
    scratch_ = tmpfile();
    saved_ = scratch_ != nullptr ? dup(STDERR_FILENO) : -1;
    if (saved_ >= 0) {
      dup2(fileno(scratch_), STDERR_FILENO);
    }
  }
  ~LibraryComplaints() {
    Restore();
    if (scratch_ != nullptr) {
      (void)fclose(scratch_);  // a scratch file, read already
    }
  }
  LibraryComplaints(const LibraryComplaints&) = delete;
  LibraryComplaints& operator=(const LibraryComplaints&) = delete;
  // What the library named as the system's reason ("No space left on device"), if any.
  std::string SystemError() {
    Restore();
    std::string text;
    if (scratch_ != nullptr) {
      rewind(scratch_);
      char buf[512];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, scratch_)) > 0) text.append(buf, n);
    }
    const std::string key = "System error = ";
    const size_t at = text.rfind(key);
    if (at == std::string::npos) {
      return std::string();
    }
    const size_t end = text.find('\n', at);
    return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
  }

 private:
  void Restore() {
    if (saved_ >= 0) {
      (void)fflush(stderr);  // the library's lines go to the scratch file, not after it
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  FILE* scratch_ = nullptr;
  int saved_ = -1;
};

}  // namespace

struct XlsxBook::State {
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_worksheet* summary = nullptr;
  lxw_format* header = nullptr;
  lxw_format* fail = nullptr;
  lxw_format* label = nullptr;
  lxw_col_t columns = 0;
  lxw_row_t rows = 1;  // the header
  lxw_row_t summaryRows = 0;
};

bool XlsxBook::Available() {
  return true;
}

XlsxBook::XlsxBook() = default;

XlsxBook::~XlsxBook() {
  if (state_ && state_->book != nullptr) {
    lxw_workbook_free(state_->book);
  }
}

bool XlsxBook::Open(const std::string& path, const std::string& sheetName, const std::vector<std::string>& header,
                    const std::string& summaryName, std::string& error) {
  if (state_) {
    error = "the workbook is already open";
    return false;
  }
  if (header.empty() || header.size() > LXW_COL_MAX) {
    error = "a worksheet has 1 to " + std::to_string(LXW_COL_MAX) + " columns";
    return false;
  }
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  auto state = std::make_unique<State>();
  state->book = workbook_new_opt(path.c_str(), &options);
  if (state->book == nullptr) {
    error = "cannot create the workbook";
    return false;
  }
  state_ = std::move(state);
  State& s = *state_;
  {
    LibraryComplaints quiet;  // a bad sheet name is our error message, not the library's
    s.sheet = workbook_add_worksheet(s.book, sheetName.c_str());
    s.summary = workbook_add_worksheet(s.book, summaryName.c_str());
  }
  if (s.sheet == nullptr || s.summary == nullptr) {
    error = "cannot add the worksheets \"" + sheetName + "\" and \"" + summaryName +
            "\" (at most 31 characters, none of []:*?/\\)";
    return false;
  }
  s.header = workbook_add_format(s.book);
  format_set_bold(s.header);
  s.label = workbook_add_format(s.book);
  format_set_bold(s.label);
  s.fail = workbook_add_format(s.book);
  format_set_pattern(s.fail, LXW_PATTERN_SOLID);
  format_set_bg_color(s.fail, kFailFill);
  s.columns = static_cast<lxw_col_t>(header.size());
  for (lxw_col_t c = 0; c < s.columns; ++c) {
    if (const lxw_error err = worksheet_write_string(s.sheet, 0, c, SafeText(header[c]).c_str(), s.header)) {
      error = Problem("cannot write the header", err);
      return false;
    }
  }
  worksheet_freeze_panes(s.sheet, 1, 0);
  return true;
}

namespace {

lxw_error WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const XlsxCell& cell, lxw_format* format) {
  switch (cell.kind) {
    case XlsxCell::kNumber:
      if (std::isfinite(cell.number)) {
        return worksheet_write_number(sheet, row, col, cell.number, format);
      }
      return worksheet_write_string(sheet, row, col,
                                    std::isnan(cell.number) ? "nan"
                                    : cell.number > 0       ? "inf"
                                                            : "-inf",
                                    format);
    case XlsxCell::kBool: return worksheet_write_boolean(sheet, row, col, cell.flag ? 1 : 0, format);
    case XlsxCell::kText:
      // A string cell, whatever it looks like: never a formula, never a number.
      return worksheet_write_string(sheet, row, col, SafeText(cell.text).c_str(), format);
    case XlsxCell::kEmpty: break;
  }
  // An empty cell is written only where it carries the row's fill.
  return format != nullptr ? worksheet_write_blank(sheet, row, col, format) : LXW_NO_ERROR;
}

}  // namespace

bool XlsxBook::AddRow(const std::vector<XlsxCell>& cells, bool highlight, std::string& error) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  State& s = *state_;
  if (cells.size() > s.columns) {
    error = "a row of " + std::to_string(cells.size()) + " cells under " + std::to_string(s.columns) + " columns";
    return false;
  }
  if (s.rows > LXW_ROW_MAX - 1) {
    error = "more rows than a worksheet holds (" + std::to_string(LXW_ROW_MAX) + ")";
    return false;
  }
  lxw_format* format = highlight ? s.fail : nullptr;
  for (lxw_col_t c = 0; c < s.columns; ++c) {
    const XlsxCell empty;
    const XlsxCell& cell = c < cells.size() ? cells[c] : empty;
    if (const lxw_error err = WriteCell(s.sheet, s.rows, c, cell, format)) {
      error = Problem(("cannot write row " + std::to_string(s.rows)).c_str(), err);
      return false;
    }
  }
  ++s.rows;
  return true;
}

bool XlsxBook::AddSummary(const std::string& label, const XlsxCell& value, std::string& error) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  State& s = *state_;
  lxw_error err = worksheet_write_string(s.summary, s.summaryRows, 0, SafeText(label).c_str(), s.label);
  if (err == LXW_NO_ERROR) {
    err = WriteCell(s.summary, s.summaryRows, 1, value, nullptr);
  }
  if (err != LXW_NO_ERROR) {
    error = Problem("cannot write the summary", err);
    return false;
  }
  ++s.summaryRows;
  return true;
}

bool XlsxBook::AddSummaryRow(const std::vector<XlsxCell>& cells, std::string& error) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  State& s = *state_;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (const lxw_error err = WriteCell(s.summary, s.summaryRows, static_cast<lxw_col_t>(c), cells[c], nullptr)) {
      error = Problem("cannot write the summary", err);
      return false;
    }
  }
  ++s.summaryRows;
  return true;
}

bool XlsxBook::Close(std::string& error) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  State& s = *state_;
  worksheet_autofilter(s.sheet, 0, 0, s.rows - 1, s.columns - 1);
  worksheet_set_column(s.summary, 0, 0, 24, nullptr);
  LibraryComplaints complaints;
  const lxw_error err = workbook_close(s.book);  // frees the book, whatever the outcome
  s.book = nullptr;
  const std::string reason = complaints.SystemError();
  if (err != LXW_NO_ERROR) {
    // The system's reason first, it is what a user acts on; the library's words after.
    std::string library = lxw_strerror(err);
    if (!library.empty() && library.back() == '.') {
      library.pop_back();
    }
    error = "cannot write the workbook: " + (reason.empty() ? library : reason + " (" + library + ")");
    return false;
  }
  return true;
}

#else  // no libxlsxwriter

struct XlsxBook::State {};

bool XlsxBook::Available() {
  return false;
}
XlsxBook::XlsxBook() = default;
XlsxBook::~XlsxBook() = default;

bool XlsxBook::Open(const std::string&, const std::string&, const std::vector<std::string>&, const std::string&,
                    std::string& error) {
  error = "this inspector was built without libxlsxwriter";
  return false;
}
bool XlsxBook::AddRow(const std::vector<XlsxCell>&, bool, std::string& error) {
  error = "this inspector was built without libxlsxwriter";
  return false;
}
bool XlsxBook::AddSummary(const std::string&, const XlsxCell&, std::string& error) {
  error = "this inspector was built without libxlsxwriter";
  return false;
}
bool XlsxBook::AddSummaryRow(const std::vector<XlsxCell>&, std::string& error) {
  error = "this inspector was built without libxlsxwriter";
  return false;
}
bool XlsxBook::Close(std::string& error) {
  error = "this inspector was built without libxlsxwriter";
  return false;
}

#endif

}  // namespace inspector
