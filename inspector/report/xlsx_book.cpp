// The workbook over libxlsxwriter.
#include "inspector/report/xlsx_book.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "inspector/text/file_name.h"

#ifdef CAM_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace inspector {

#ifdef CAM_HAVE_XLSXWRITER

namespace {

constexpr lxw_color_t kFailFill = 0xFFC7CE;  // the spreadsheet's own "bad" red

// The library creates the file only when the book is closed, at the end of the run: a
// path that cannot be created is found here instead, by creating it (and removing it
// again if it was not there, so that a run that fails leaves no empty workbook behind).
bool CheckCreatable(const std::string& path, std::string& error) {
  struct stat before {};
  const bool existed = stat(path.c_str(), &before) == 0;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = std::string("cannot create: ") + strerror(errno);
    return false;
  }
  (void)close(fd);  // nothing was written
  if (!existed) {
    (void)unlink(path.c_str());  // created just now, empty: the close writes it again
  }
  return true;
}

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

// A text longer than a cell holds, cut in the middle so that both ends stay (a path's
// folder and its file name): "head[… N characters cut …]tail", at most `maxChars`.
std::string CutToCell(const std::string& text, size_t chars, size_t maxChars) {
  const std::string marker = "[\xE2\x80\xA6 " + std::to_string(chars) + " characters cut \xE2\x80\xA6]";
  const size_t markerChars = lxw_utf8_strlen(marker.c_str());
  const size_t keep = maxChars > markerChars ? maxChars - markerChars : 0;
  const size_t head = keep / 2;
  const size_t tail = keep - head;
  // Byte offsets of the character boundaries `head` from the start and `tail` from the end.
  size_t headEnd = 0;
  for (size_t n = 0; headEnd < text.size(); ++headEnd) {
    if ((static_cast<unsigned char>(text[headEnd]) & 0xC0) != 0x80 && n++ == head) break;
  }
  size_t tailBegin = text.size();
  for (size_t n = 0; tailBegin > headEnd && n < tail;) {
    --tailBegin;
    if ((static_cast<unsigned char>(text[tailBegin]) & 0xC0) != 0x80) ++n;
  }
  return text.substr(0, headEnd) + marker + text.substr(tailBegin);
}

}  // namespace

struct XlsxBook::State {
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;  // the one rows go to
  lxw_format* header = nullptr;
  lxw_format* fail = nullptr;
  lxw_format* label = nullptr;
  std::vector<std::string> headerText;
  std::string sheetName;
  std::string summaryName;
  lxw_col_t columns = 0;
  lxw_row_t rows = 1;  // of the sheet rows go to, its header included
  size_t sheets = 0;   // the row sheets so far
  // Written last, after every row sheet: a label (bold in the first column) and its
  // cells after it, or without a label cells from the first column (a table).
  std::vector<std::pair<std::string, std::vector<XlsxCell>>> summary;
};

bool XlsxBook::Available() {
  return true;
}

XlsxBook::XlsxBook(uint32_t sheetRows) : sheetRows_(std::clamp<uint32_t>(sheetRows, 2, LXW_ROW_MAX)) {}

XlsxBook::~XlsxBook() {
  if (state_ && state_->book != nullptr) {
    lxw_workbook_free(state_->book);
  }
}

namespace {

bool ValidSheetName(lxw_workbook* book, const std::string& name) {
  LibraryComplaints quiet;  // a bad sheet name is our error message, not the library's
  return workbook_validate_sheet_name(book, name.c_str()) == LXW_NO_ERROR;
}

}  // namespace

// The next sheet of rows: "images", then "images 2", "images 3", ... each with the header
// row, frozen, under an autofilter set when the sheet is full or the book closed.
bool XlsxBook::StartSheet(std::string& error) {
  State& s = *state_;
  ++s.sheets;
  std::string name = s.sheetName;
  if (s.sheets > 1) {
    const std::string number = " " + std::to_string(s.sheets);
    name = name.substr(0, kSheetNameMax - std::min(kSheetNameMax, number.size())) + number;
  }
  {
    LibraryComplaints quiet;
    s.sheet = workbook_add_worksheet(s.book, name.c_str());
  }
  if (s.sheet == nullptr) {
    error = "cannot add the worksheet \"" + name + "\"";
    return false;
  }
  for (lxw_col_t c = 0; c < s.columns; ++c) {
    if (const lxw_error err = worksheet_write_string(s.sheet, 0, c, SafeText(s.headerText[c]).c_str(), s.header)) {
      error = Problem("cannot write the header", err);
      return false;
    }
  }
  worksheet_freeze_panes(s.sheet, 1, 0);
  s.rows = 1;
  return true;
}

void XlsxBook::EndSheet() {
  State& s = *state_;
  worksheet_autofilter(s.sheet, 0, 0, s.rows - 1, s.columns - 1);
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
  if (!CheckCreatable(path, error)) {
    return false;
  }
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // A full sheet of every column passes 4 GB of XML; without ZIP64 the whole workbook
  // would be lost when it is closed.
  options.use_zip64 = LXW_TRUE;
  auto state = std::make_unique<State>();
  state->book = workbook_new_opt(path.c_str(), &options);
  if (state->book == nullptr) {
    error = "cannot create the workbook";
    return false;
  }
  state_ = std::move(state);
  State& s = *state_;
  if (!ValidSheetName(s.book, sheetName) || !ValidSheetName(s.book, summaryName) || sheetName == summaryName) {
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
  s.headerText = header;
  s.sheetName = sheetName;
  s.summaryName = summaryName;
  return StartSheet(error);
}

namespace {

// Writes `cell`; a text longer than a cell holds is cut, and `cutFrom` tells its length
// (0: written whole).
lxw_error WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const XlsxCell& cell, lxw_format* format,
                    size_t& cutFrom) {
  cutFrom = 0;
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
    case XlsxCell::kText: {
      // A string cell, whatever it looks like: never a formula, never a number.
      std::string text = SafeText(cell.text);
      if (const size_t chars = lxw_utf8_strlen(text.c_str()); chars > XlsxBook::kCellChars) {
        text = CutToCell(text, chars, XlsxBook::kCellChars);
        cutFrom = chars;
      }
      return worksheet_write_string(sheet, row, col, text.c_str(), format);
    }
    case XlsxCell::kEmpty: break;
  }
  // An empty cell is written only where it carries the row's fill.
  return format != nullptr ? worksheet_write_blank(sheet, row, col, format) : LXW_NO_ERROR;
}

}  // namespace

bool XlsxBook::AddRow(const std::vector<XlsxCell>& cells, bool highlight, std::string& error, std::string* note) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  State& s = *state_;
  if (cells.size() > s.columns) {
    error = "a row of " + std::to_string(cells.size()) + " cells under " + std::to_string(s.columns) + " columns";
    return false;
  }
  if (s.rows >= sheetRows_) {
    EndSheet();
    if (!StartSheet(error)) {
      return false;
    }
  }
  lxw_format* format = highlight ? s.fail : nullptr;
  for (lxw_col_t c = 0; c < s.columns; ++c) {
    const XlsxCell empty;
    const XlsxCell& cell = c < cells.size() ? cells[c] : empty;
    size_t cutFrom = 0;
    if (const lxw_error err = WriteCell(s.sheet, s.rows, c, cell, format, cutFrom)) {
      error = Problem(("cannot write row " + std::to_string(s.rows)).c_str(), err);
      return false;
    }
    if (cutFrom != 0 && note != nullptr) {
      *note += (note->empty() ? "" : "; ") + std::string("the cell of column ") + SafeText(s.headerText[c]) +
               " in row " + std::to_string(s.rows + 1) + " of sheet " + SafeText(s.sheetName) +
               (s.sheets > 1 ? " " + std::to_string(s.sheets) : std::string()) + " holds " + std::to_string(cutFrom) +
               " characters, cut to the " + std::to_string(kCellChars) + " a cell holds";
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
  state_->summary.emplace_back(label, std::vector<XlsxCell>{value});
  return true;
}

bool XlsxBook::WriteSummary(std::string& error) {
  State& s = *state_;
  lxw_worksheet* summary = nullptr;
  {
    LibraryComplaints quiet;
    summary = workbook_add_worksheet(s.book, s.summaryName.c_str());
  }
  if (summary == nullptr) {
    error = "cannot add the worksheet \"" + s.summaryName + "\"";
    return false;
  }
  lxw_row_t row = 0;
  for (const auto& [label, cells] : s.summary) {
    size_t cutFrom = 0;
    lxw_error err = LXW_NO_ERROR;
    const lxw_col_t first = label.empty() ? 0 : 1;
    if (!label.empty()) err = worksheet_write_string(summary, row, 0, SafeText(label).c_str(), s.label);
    for (size_t c = 0; c < cells.size() && err == LXW_NO_ERROR; ++c) {
      err = WriteCell(summary, row, static_cast<lxw_col_t>(first + c), cells[c], nullptr, cutFrom);
    }
    if (err != LXW_NO_ERROR) {
      error = Problem("cannot write the summary", err);
      return false;
    }
    ++row;
  }
  worksheet_set_column(summary, 0, 0, 24, nullptr);
  return true;
}

bool XlsxBook::AddSummaryRow(const std::vector<XlsxCell>& cells, std::string& error) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  state_->summary.emplace_back(std::string(), cells);
  return true;
}

bool XlsxBook::Close(std::string& error) {
  if (!state_ || state_->book == nullptr) {
    error = "the workbook is not open";
    return false;
  }
  State& s = *state_;
  EndSheet();
  if (!WriteSummary(error)) {
    return false;
  }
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
XlsxBook::XlsxBook(uint32_t sheetRows) : sheetRows_(sheetRows) {}
XlsxBook::~XlsxBook() = default;
bool XlsxBook::StartSheet(std::string&) {
  return false;
}
void XlsxBook::EndSheet() {}
bool XlsxBook::WriteSummary(std::string&) {
  return false;
}

bool XlsxBook::Open(const std::string&, const std::string&, const std::vector<std::string>&, const std::string&,
                    std::string& error) {
  error = "this inspector was built without libxlsxwriter";
  return false;
}
bool XlsxBook::AddRow(const std::vector<XlsxCell>&, bool, std::string& error, std::string*) {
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
