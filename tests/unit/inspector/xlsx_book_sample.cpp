// Writes the workbooks that check_xlsx_book.py reads back: text that looks like a
// formula or a number, numbers, flags, an empty cell, a failing row, a summary; and,
// with LIMITS.xlsx, one whose rows overflow a worksheet (lowered to three rows here)
// and one of whose cells is longer than a cell holds.
#include <stdio.h>

#include "inspector/report/xlsx_book.h"

using inspector::XlsxBook;
using inspector::XlsxCell;

namespace {

// Seven rows under a header, three rows a sheet; row 4 holds 40,000 characters that
// begin with "<" and end with ">", with "é" at the place of the cut (kept whole).
bool WriteLimits(const char* path) {
  XlsxBook book(3);
  std::string error;
  bool ok = book.Open(path, "lot", {"n", "text"}, "summary", error);
  for (int n = 1; ok && n <= 7; ++n) {
    std::string text = "row " + std::to_string(n);
    if (n == 4) {
      text = "<" + std::string(16370, 'a') + "\xC3\xA9" + std::string(39998 - 16371, 'b') + ">";
    }
    std::string note;
    ok = book.AddRow({XlsxCell::Number(n), XlsxCell::Text(text)}, n == 5, error, &note);
    if (!note.empty()) printf("%s\n", note.c_str());
  }
  ok = ok && book.AddSummary("images", XlsxCell::Number(7), error) && book.Close(error);
  if (!ok) {
    fprintf(stderr, "xlsx_book_sample: %s\n", error.c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: %s OUT.xlsx [LIMITS.xlsx]\n", argv[0]);
    return 2;
  }
  if (argc == 3 && !WriteLimits(argv[2])) {
    return 1;
  }
  XlsxBook book;
  std::string error;
  bool ok = book.Open(argv[1], "lot", {"file", "module_sn", "fuse_id_hex", "checksum_stored", "otp_flag", "note"},
                      "summary", error);
  const struct {
    std::vector<XlsxCell> cells;
    bool failing;
  } rows[] = {
      {{XlsxCell::Text("m1.bin"), XlsxCell::Text("=1+1"), XlsxCell::Text("123456789012345678901234567890"),
        XlsxCell::Number(17919), XlsxCell::Bool(true), XlsxCell::Text("+SUM(A1)")},
       false},
      {{XlsxCell::Text("m2.bin"), XlsxCell::Text("000042"), XlsxCell::Text("0e10"), XlsxCell::Number(-1.5),
        XlsxCell::Bool(false), XlsxCell::Empty()},
       true},
      {{XlsxCell::Text("caf\xE9.bin"), XlsxCell::Text("@cmd"), XlsxCell::Text("3c9107e2"), XlsxCell::Number(0),
        XlsxCell::Bool(true)},
       false},
  };
  for (const auto& row : rows) {
    ok = ok && book.AddRow(row.cells, row.failing, error);
  }
  ok = ok && book.AddSummary("images", XlsxCell::Number(3), error) &&
       book.AddSummary("checksum failed", XlsxCell::Number(1), error) &&
       book.AddSummary("golden", XlsxCell::Text("golden.bin"), error) && book.Close(error);
  if (!ok) {
    fprintf(stderr, "xlsx_book_sample: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
