// The writers' small parts: CSV quoting, JSON strings and the UTF-8 check they rely on,
// the summary, and the faults that once slipped past every test, one row each.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector/lot/batch.h"
#include "inspector/inputs/image_list.h"
#include "inspector/options.h"
#include "inspector/report/csv.h"
#include "inspector/report/json.h"
#include "inspector/report/writer.h"
#include "inspector/schema/record.h"
#include "inspector/text/file_name.h"
#include "inspector_fixture.h"

namespace inspector {
namespace {

// Compares what the writers and their helpers produce with exact expected text. Cell and Json turn
// the appending writers into functions that return a string, and ListOf does the same for the list
// reader by way of a temporary file, so a case is just an input and an output. The summary tests
// feed records or bare counts in and check the printed line, once also as JSON. The fault table
// runs its checks one after another under the name of each fault, and the last test holds the help
// text against the option table.
std::string Cell(std::string_view text) {
  std::string line;
  WriteCsvCell(line, text);
  return line;
}

std::string Json(std::string_view text) {
  std::string out;
  WriteJsonString(out, text);
  return out;
}

// A quote is doubled and the cell is then wrapped in quotes, so a lone quote becomes four
// characters. A CR or LF alone is enough to need quoting; a tab or an empty cell stays bare.
TEST(CsvCell, QuotedExactlyWhereRfc4180NeedsIt) {
  const struct {
    std::string value, cell;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"\"", "\"\"\"\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\r", "\"\r\""},
      {"\n", "\"\n\""},
      {"a\r\nb", "\"a\r\nb\""},
      {"tab\there", "tab\there"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cell(c.value), c.cell) << c.value;
  }
}

TEST(Utf8, OnlyWellFormedSequencesAreAccepted) {
  const struct {
    // Built from a literal, so a row cannot hold a zero byte: the string would end there.
    std::string bytes;
    // Length of the sequence at the start of the bytes, or 0 when it is not well formed. E2 82
    // gives 0 because the size passed is 2 while its lead byte asks for three.
    size_t length;
  } cases[] = {
      {"\xC2\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xC0\x80", 0},
      {"\xC1\xBF", 0},  // overlong two-byte forms
      {"\xE0\x80\x80", 0},
      {"\xF0\x80\x80\x80", 0},  // overlong
      {"\xED\xA0\x80", 0},
      {"\xED\xBF\xBF", 0},  // surrogates
      {"\xF4\x90\x80\x80", 0},
      {"\xF5\x80\x80\x80", 0},  // past U+10FFFF
      {"\x80", 0},
      {"\xE2\x82", 0},  // a stray continuation, a cut sequence
      {"\xE2\x28\xA1", 0},
  };
  for (const auto& c : cases) {
    // The bytes are printed in escaped form, since a malformed sequence would garble the failure
    // message.
    EXPECT_EQ(Utf8Length(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.length)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(JsonString, EscapesWhatJsonRequiresAndBytesThatAreNotUtf8) {
  const struct {
    std::string value, json;
  } cases[] = {
      {"a.bin", "\"a.bin\""},
      {"a\\b", "\"a\\\\b\""},
      {"\"q\"", "\"\\\"q\\\"\""},
      {"\x01\x1F\x7F", "\"\\u0001\\u001f\\u007f\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\xC0\x80", "\"\\u00c0\\u0080\""},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Json(c.value), c.json) << ::testing::PrintToString(c.value);
  }
}

// A lot with a different count of each verdict, so that no count can stand in for another.
TEST(Summary, CountsEachVerdictAndFate) {
  const ImageInput input = test::Input("a.bin");
  Summary s;
  const std::pair<ChecksumVerdict, int> lot[] = {
      {ChecksumVerdict::kPass, 4}, {ChecksumVerdict::kFail, 2}, {ChecksumVerdict::kNotChecked, 1}};
  // Only the verdict differs between these records, so it alone decides which count goes up.
  for (const auto& [verdict, count] : lot) {
    Inspection in = test::FullInspection(input);
    in.verdict = verdict;
    for (int i = 0; i < count; ++i) s.Count(MakeRecord(in));
  }
  // Crashed and unusable images share one count: two crashes and one empty file give aborted 3.
  // They count as images too, hence 4 + 2 + 1 + 3 = 10.
  s.Count(FailedRecord("c.bin", Status::kCrashed, "the plug-in crashed (Aborted)"));
  s.Count(FailedRecord("d.bin", Status::kCrashed, "the plug-in crashed (Aborted)"));
  s.Count(FailedRecord("e.bin", Status::kUnusable, "empty file"));
  EXPECT_EQ(SummaryLine(s), "Summary: 10 images, checksum passed 4, failed 2, not checked 1, inspection aborted 3");
  std::string json;
  MakeJsonWriter(nullptr)->Summary(s, json);
  EXPECT_EQ(json,
            "{\"summary\":{\"images\":10,\"checksum_passed\":4,\"checksum_failed\":2,\"checksum_not_checked\":1,"
            "\"aborted\":3}}\n");
}

std::string TempFile(const std::string& contents) {
  // mkstemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char name[] = "/tmp/inspector-list-XXXXXX";
  const int fd = mkstemp(name);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns a string.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  close(fd);
  return name;
}

// The file is removed even when the read fails, as EXPECT_TRUE lets the function go on.
std::vector<std::string> ListOf(const std::string& contents) {
  const std::string path = TempFile(contents);
  std::vector<std::string> paths;
  std::string error;
  EXPECT_TRUE(ReadFileList(path, paths, error)) << error;
  unlink(path.c_str());
  return paths;
}

// Faults that were once put into the inspector on purpose and went unnoticed.
TEST(InjectedFaults, EachIsCaught) {
  const struct {
    const char* fault;
    std::function<void()> check;
  } rows[] = {
      {"a CSV cell holding only a CR left unquoted", [] { EXPECT_EQ(Cell("\r"), "\"\r\""); }},
      {"a CSV cell holding only a quote left unquoted", [] { EXPECT_EQ(Cell("\""), "\"\"\"\""); }},
      {"a backslash in a file name not escaped in JSON",
       [] {
         const ImageInput input = test::Input("lot\\m1.bin");
         std::string json;
         MakeJsonWriter(nullptr)->Image(MakeRecord(test::FullInspection(input)), json);
         // The name's escaped form (a backslash doubled), each backslash of it escaped in JSON.
         EXPECT_EQ(json.rfind("{\"file\":\"lot\\\\\\\\m1.bin\",", 0), 0u) << json.substr(0, 40);
         // Here the backslash is doubled once, from one to two. In the record above it is doubled
         // twice, from one to four.
         EXPECT_EQ(Json("lot\\m1.bin"), "\"lot\\\\m1.bin\"");
       }},
      {"C0 80 accepted as UTF-8",
       [] { EXPECT_EQ(Utf8Length(reinterpret_cast<const unsigned char*>("\xC0\x80"), 2), 0u); }},
      {"a surrogate ED A0 80 accepted as UTF-8",
       [] { EXPECT_EQ(Utf8Length(reinterpret_cast<const unsigned char*>("\xED\xA0\x80"), 3), 0u); }},
      {"the not-checked count printing the failed count",
       [] {
         Summary s;
         s.images = 6;
         s.passed = 3;
         s.failed = 2;
         s.notChecked = 1;
         // With no aborted images the line ends after the not-checked count; the aborted part
         // appears only when there is something to report, as in the summary test above.
         EXPECT_EQ(SummaryLine(s), "Summary: 6 images, checksum passed 3, failed 2, not checked 1");
       }},
      {"DEL shown as printable in a serial",
       [] {
         const ImageInput input = test::Input("a.bin");
         EXPECT_EQ(MakeRecord(test::FullInspection(input))[Field("module_sn.text")].text, "TOV.K418");
       }},
      {"the last line of a --files-from list without a final LF dropped",
       [] {
         // The empty line in the middle yields no path, and the text after the last LF still
         // counts as a line.
         EXPECT_EQ(ListOf("a.bin\n\nb.bin"), (std::vector<std::string>{"a.bin", "b.bin"}));
       }},
      {"a child that exits 7 before finishing reported with other wording",
       [] {
         // A wait status carries the exit code in its second byte, so 7 << 8 reads as exit status
         // 7. The flag tells whether the child had finished its work, and only the wording depends
         // on it; status 0 with the work finished gives an empty string, meaning no problem.
         EXPECT_EQ(ChildProblem(7 << 8, false), "the inspection ended early (exit status 7)");
         EXPECT_EQ(ChildProblem(7 << 8, true), "the inspection ended with exit status 7");
         EXPECT_EQ(ChildProblem(0, true), "");
       }},
  };
  for (const auto& row : rows) {
    // Adds the fault's name to any failure inside the lambda, whose own message would not tell
    // which row it belongs to.
    SCOPED_TRACE(row.fault);
    row.check();
  }
}

TEST(Options, HelpListsEveryOptionOfTheTable) {
  const std::string help = UsageText();
  for (const OptionSpec& o : OptionTable()) {
    // An option with an argument is looked up together with it, as in "--plugin PATH"; one without
    // is looked up by its name alone.
    std::string head = std::string("--") + o.name + (o.argument != nullptr ? std::string(" ") + o.argument : "");
    EXPECT_NE(help.find(head), std::string::npos) << head;
  }
  // Continuation lines of a help text start under its first line.
  EXPECT_NE(help.find("\n  --plugin PATH        plug-in to load (default: cam.TOV.k418qmz.so beside this\n"
                      "                       program, else ../lib/cam.TOV.k418qmz.so)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace inspector
