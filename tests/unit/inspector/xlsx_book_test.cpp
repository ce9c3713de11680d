// The workbook's failures: each is reported with its reason, none is silent. (What it
// writes is read back by check_xlsx_book.py.)
#include "inspector/report/xlsx_book.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace inspector {
namespace {

// Takes workbooks through calls that must fail and compares the reason left in error. Each block
// has its own XlsxBook, so no state passes from one to the next. The order of calls is Open,
// AddRow, Close, and the file is written at Close, which is why a full disk shows up only there.
// In a build without the library only the refusal by Open is checked and the rest is skipped.
TEST(XlsxBook, FailuresAreReported) {
  if (!XlsxBook::Available()) {
    XlsxBook book;
    std::string error;
    EXPECT_FALSE(book.Open("/tmp/x.xlsx", "lot", {"a"}, "summary", error));
    EXPECT_EQ(error, "this inspector was built without libxlsxwriter");
    GTEST_SKIP() << "built without libxlsxwriter: only the refusal was checked";
  }
  std::string error;
  {
    XlsxBook book;
    EXPECT_FALSE(book.AddRow({XlsxCell::Number(1)}, false, error));
    EXPECT_EQ(error, "the workbook is not open");
    EXPECT_FALSE(book.Close(error));
  }
  {
    XlsxBook book;
    // /dev/full can be opened, but each write to it fails with "No space left on device".
    ASSERT_TRUE(book.Open("/dev/full", "lot", {"a", "b"}, "summary", error)) << error;
    EXPECT_FALSE(book.AddRow({XlsxCell::Number(1), XlsxCell::Number(2), XlsxCell::Number(3)}, false, error));
    EXPECT_EQ(error, "a row of 3 cells under 2 columns");
    // A row may be shorter than the header, and the refused row before it has not made the book
    // unusable.
    EXPECT_TRUE(book.AddRow({XlsxCell::Text("x")}, true, error)) << error;
    EXPECT_FALSE(book.Close(error));  // a full disk
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind("cannot write the workbook: ", 0), 0u) << error;
    EXPECT_EQ(error.rfind("cannot write the workbook: No space left on device (", 0), 0u) << error;
  }
  {
    XlsxBook book;  // refused when opened, before any row is written
    EXPECT_FALSE(book.Open("/nonexistent-dir/lot.xlsx", "lot", {"a"}, "summary", error));
    EXPECT_EQ(error, "cannot create: No such file or directory");
    EXPECT_FALSE(book.Open("/tmp", "lot", {"a"}, "summary", error));
    EXPECT_EQ(error, "cannot create: Is a directory");
  }
  {
    XlsxBook book;  // the check leaves no empty file behind
    const std::string path = "/tmp/xlsx-book-test-checked-" + std::to_string(getpid()) + ".xlsx";
    ASSERT_TRUE(book.Open(path, "lot", {"a"}, "summary", error)) << error;
    // Nonzero means the path does not exist: Open has checked it, but the file appears only with
    // Close.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    ASSERT_TRUE(book.Close(error)) << error;
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    unlink(path.c_str());
  }
  {
    XlsxBook book;
    // A colon is not allowed in a worksheet name.
    EXPECT_FALSE(book.Open("/tmp/never-written.xlsx", "lot:1", {"a"}, "summary", error));
    EXPECT_NE(error.find("cannot add the worksheets"), std::string::npos) << error;
  }
  {
    XlsxBook book;  // dropped without Close: no file
    const std::string path = "/tmp/xlsx-book-test-" + std::to_string(getpid()) + ".xlsx";
    ASSERT_TRUE(book.Open(path, "lot", {"a"}, "summary", error)) << error;
    EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
}

}  // namespace
}  // namespace inspector
