// The report schema: every field once, JSON leaves and CSV columns one for one with the
// same value text, the record's transfer between processes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hal/otp_image.h"
#include "inspector/lot/handover.h"
#include "inspector/report/csv.h"
#include "inspector/report/writer.h"
#include "inspector/schema/description.h"
#include "inspector/schema/golden.h"
#include "inspector/text/format.h"
#include "inspector_fixture.h"

namespace inspector {
namespace {

// A JSON Lines object flattened by the README's rule: keys joined by '.', list
// elements by index, the checksum answers two columns (an answer not given, or none,
// empty), the golden comparison's names one cell, a text a spreadsheet would take for
// a formula with a leading quote. Values keep their text.
class Flattener {
 public:
  // Keeps a reference, not a copy: the text must outlive the Flattener, so pass a named string,
  // not a temporary.
  explicit Flattener(const std::string& text) : s_(text) {}

  // Returns the leaves in document order, which callers match to the CSV columns by index. Neither
  // at_ nor out_ is reset, so one Flattener serves one Run.
  std::vector<std::pair<std::string, std::string>> Run() {
    Value("");
    EXPECT_EQ(at_, s_.size() - 1) << "one object, then the line's end";
    return out_;
  }

 private:
  // Recursive descent: on entry at_ is on the value's first character, on return just past its
  // last. No whitespace is skipped, so the JSON has to be compact.
  void Value(const std::string& path) {
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      bool first = true;
      while (s_[at_] != '}') {
        if (!first) Expect(',');
        first = false;
        const std::string key = String();
        Expect(':');
        // The root's path is empty, so its keys get no leading dot.
        Value(path.empty() ? key : path + "." + key);
      }
      ++at_;
    } else if (c == '[') {
      ++at_;
      std::vector<std::string> names;
      // Marks where this list's leaves begin, so the two special cases below rewrite those and
      // leave earlier ones alone.
      const size_t before = out_.size();
      for (size_t i = 0; s_[at_] != ']'; ++i) {
        if (i != 0) Expect(',');
        Value(path + "." + std::to_string(i));
      }
      ++at_;
      if (path == "checksum.answers") {
        // Two number columns, the answer not given an empty cell.
        out_.resize(std::min(out_.size(), before + 2));
        // With one answer given, only checksum.answers.0 is there and an empty checksum.answers.1
        // is added; an empty list gets both.
        while (out_.size() < before + 2) {
          out_.emplace_back(path + "." + std::to_string(out_.size() - before), std::string());
        }
      }
      if (path == "golden.fields") {
        std::string joined;
        for (size_t k = before; k < out_.size(); ++k) {
          // The length test has to come first: size() - 5 wraps for shorter paths, and for four
          // characters it equals npos, which is also what rfind returns when it finds nothing.
          const bool isName = out_[k].first.size() >= 5 && out_[k].first.rfind(".name") == out_[k].first.size() - 5;
          if (isName) {
            joined += (joined.empty() ? "" : " ") + out_[k].second;
          }
        }
        // All leaves of the list give way to one cell of names joined by spaces. An empty list
        // still leaves one empty cell, so the column count holds.
        out_.resize(before);
        out_.emplace_back(path, joined);
      }
    } else if (c == '"') {
      out_.emplace_back(path, SpreadsheetSafe(String()));
    } else {
      // A number or literal has no closing mark of its own; it ends at the comma or bracket that
      // follows it.
      const size_t end = s_.find_first_of(",}]", at_);
      std::string word = s_.substr(at_, end - at_);
      at_ = end;
      // Here null stands in place of the whole list, yet the CSV still has two columns, so both
      // get an empty cell.
      if (path == "checksum.answers" && word == "null") {
        out_.emplace_back(path + ".0", std::string());
        out_.emplace_back(path + ".1", std::string());
      } else {
        out_.emplace_back(path, word == "null" ? std::string() : word);
      }
    }
  }
  // Expects at_ on the opening quote and leaves it past the closing one. Serves both keys and
  // values.
  std::string String() {
    Expect('"');
    std::string text;
    while (s_[at_] != '"') {
      if (s_[at_] == '\\') {
        const char e = s_[++at_];
        if (e == 'u') {
          text += static_cast<char>(std::stoi(s_.substr(at_ + 1, 4), nullptr, 16));
          at_ += 4;
        } else {
          text += e;
        }
        ++at_;
      } else {
        text += s_[at_++];
      }
    }
    ++at_;
    return text;
  }
  // ASSERT_EQ works only in a function returning void, hence this helper. A mismatch returns from
  // here alone, with at_ unmoved.
  void Expect(char c) {
    ASSERT_EQ(s_[at_], c) << "at " << at_ << ": " << s_.substr(at_, 40);
    ++at_;
  }

  const std::string& s_;
  size_t at_ = 0;
  std::vector<std::pair<std::string, std::string>> out_;
};

// A CSV line's cells (RFC 4180).
std::vector<std::string> CsvCells(const std::string& line) {
  // Starts with one cell and opens another at each comma, so "a,,b" gives three cells and a
  // trailing comma gives an empty last one.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote. It must be tested before the closing
      // quote, or the cell would end at the first of the pair.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // Only a comma outside quotes gets here; a quoted one is part of its cell's text.
      cells.emplace_back();
    } else if (c != '\n') {
      cells.back() += c;
    }
  }
  return cells;
}

TEST(Schema, EveryFieldOnceWithAPathOfItsGroups) {
  const Schema& schema = TheSchema();
  std::set<std::string> seen;
  for (const FieldDesc& f : schema.fields) {
    // insert reports false when the path is already in the set, which is how a duplicate shows.
    EXPECT_TRUE(seen.insert(f.path).second) << f.path;
    EXPECT_NE(f.path.front(), '.');
    EXPECT_EQ(f.path.find(".."), std::string::npos) << f.path;
    EXPECT_NE(*f.label, '\0') << f.path;
  }
  for (const char* path :
       {"file", "status", "error", "checksum.answers", "af.points.3.lens_pos", "va_calib.entries.0.position_byte",
        "virtual_va.entries.5.code", "debug_info.numbers.2", "constants.fuse_id_length", "golden.fields"}) {
    EXPECT_EQ(seen.count(path), 1u) << path;
  }
  // goldenBegin is an index into fields and has to point at the first golden field.
  EXPECT_EQ(schema.fields[schema.goldenBegin].path, "golden.file");
}

// One record shape to write in both formats. failed takes precedence over sparse, and name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct ShapeCase {
  const char* name;
  bool sparse;
  bool failed;
  bool golden;
};

class JsonAndCsv : public ::testing::TestWithParam<ShapeCase> {};

// Writes one record through both writers, then compares the flattened JSON with the CSV header and
// row, position by position.
TEST_P(JsonAndCsv, LeavesAreColumnsWithTheSameText) {
  const ShapeCase& c = GetParam();
  // The backslash, quotes and comma put both JSON escaping and CSV quoting to work.
  const ImageInput input = test::Input("lot/a\\b,\"c\".bin");
  const Inspection full = test::FullInspection(input);
  const Inspection sparse = test::SparseInspection(input);
  Record golden = MakeRecord(full);
  Record record = c.failed ? FailedRecord(input.label, Status::kCrashed, "the plug-in crashed (Aborted)")
                           : MakeRecord(c.sparse ? sparse : full);
  // The comparison fills in the record's golden values, so it has to run before either writer.
  if (c.golden) {
    CompareWithGolden(record, golden);
  }
  const Record* g = c.golden ? &golden : nullptr;
  std::string json, header, row;
  MakeJsonWriter(g)->Image(record, json);
  auto csv = MakeCsvWriter(g);
  csv->Begin(header);
  csv->Image(record, row);
  ASSERT_EQ(json.back(), '\n');
  ASSERT_EQ(std::count(row.begin(), row.end(), '\n'), 1);

  const auto leaves = Flattener(json).Run();
  const std::vector<std::string> columns = CsvCells(header);
  const std::vector<std::string> cells = CsvCells(row);
  // Both sizes are asserted because the loop uses one index for all three lists.
  ASSERT_EQ(leaves.size(), columns.size());
  ASSERT_EQ(cells.size(), columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(leaves[i].first, columns[i]);
    EXPECT_EQ(leaves[i].second, cells[i]) << columns[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, JsonAndCsv,
                         ::testing::Values(ShapeCase{"Full", false, false, false},
                                           ShapeCase{"AbsentEntries", true, false, false},
                                           ShapeCase{"NotInspected", false, true, false},
                                           ShapeCase{"FullWithGolden", false, false, true},
                                           ShapeCase{"AbsentEntriesWithGolden", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Schema, AbsentEntriesAreFieldsWithoutValues) {
  const ImageInput input = test::Input("a.bin");
  const Record r = MakeRecord(test::SparseInspection(input));
  EXPECT_TRUE(r[Field("af.points.0.lens_pos")].present);
  EXPECT_FALSE(r[Field("af.points.1.lens_pos")].present);
  EXPECT_FALSE(r[Field("va_calib.entries.0.code_a")].present);
  EXPECT_FALSE(r[Field("imaging_param.flash_table")].present);
  EXPECT_FALSE(r[Field("error")].present);
  EXPECT_EQ(r[Field("status")].text, "ok");
  const Record failed = FailedRecord("b.bin", Status::kTimedOut, "took too long");
  // A failed record still has a slot for every field, so an index means the same field in any
  // record.
  EXPECT_EQ(failed.values.size(), r.values.size());
  EXPECT_EQ(failed[Field("status")].text, "timed-out");
  EXPECT_EQ(failed[Field("error")].text, "took too long");
  EXPECT_FALSE(failed[Field("checksum.verdict")].present);
}

TEST(Record, RoundTripsThroughItsSerialisedForm) {
  const ImageInput input = test::Input("x\n\"y\".bin");
  for (const Record& r : {MakeRecord(test::FullInspection(input)), MakeRecord(test::SparseInspection(input)),
                          FailedRecord("z.bin", Status::kUnusable, "empty file, not an OTP image")}) {
    const std::string bytes = Serialize(r);
    Record back;
    ASSERT_TRUE(Deserialize(bytes, back));
    ASSERT_EQ(back.values.size(), r.values.size());
    for (size_t i = 0; i < r.values.size(); ++i) {
      const FieldValue& a = r.values[i];
      const FieldValue& b = back.values[i];
      EXPECT_EQ(a.present, b.present) << TheSchema().fields[i].path;
      if (a.present) {
        EXPECT_EQ(a.number, b.number) << TheSchema().fields[i].path;
        // Compared as printed text, since a NaN is not equal even to itself.
        EXPECT_EQ(FloatText(a.real), FloatText(b.real)) << TheSchema().fields[i].path;
        EXPECT_EQ(a.text, b.text) << TheSchema().fields[i].path;
      }
    }
    // A payload cut short or with bytes to spare is refused, never half read.
    Record damaged;
    // Nothing at all, one byte, half, and all but the last byte.
    for (size_t cut : {size_t{0}, size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
      EXPECT_FALSE(Deserialize(std::string_view(bytes).substr(0, cut), damaged)) << cut;
    }
    EXPECT_FALSE(Deserialize(bytes + '\0', damaged));
  }
}

// What crosses a batch's pipes for one image: the task and the child's payload.
TEST(ImageTask, TasksAndPayloadsRoundTripAndRefuseDamage) {
  ImageRef kept;  // read by the parent (standard input): its bytes travel with the task
  kept.path = "-";
  kept.loaded = true;
  kept.input.label = "standard input";
  kept.input.form = ImageForm::kRawDump;
  kept.input.fileSize = 3;
  kept.input.record.assign(HalCamera::kOtpImageSize, 0);
  // One byte that is not zero, so a record that arrived blank or shifted would not compare equal.
  kept.input.record[1] = 0x5A;
  ImageRef named;  // a regular file: only its name
  named.path = "lot/a\n\"b\".bin";
  ImageRef unusable;
  unusable.path = "lot/gone.bin";
  unusable.problem = "dangling symbolic link";
  for (const ImageRef& ref : {kept, named, unusable}) {
    SCOPED_TRACE(ref.path);
    const std::string task = TaskOf(ref);
    ImageRef back;
    ASSERT_TRUE(RefOf(task, back));
    EXPECT_EQ(back.path, ref.path);
    EXPECT_EQ(back.problem, ref.problem);
    EXPECT_EQ(back.loaded, ref.loaded);
    EXPECT_EQ(back.input.label, ref.input.label);
    EXPECT_EQ(back.input.form, ref.input.form);
    EXPECT_EQ(back.input.fileSize, ref.input.fileSize);
    EXPECT_EQ(back.input.record, ref.input.record);
    for (size_t cut : {size_t{0}, size_t{3}, task.size() - 1}) {
      ImageRef damaged;
      EXPECT_FALSE(RefOf(task.substr(0, cut), damaged)) << cut;
    }
    ImageRef longer;
    EXPECT_FALSE(RefOf(task + '\0', longer));
  }
  const ImageInput input = test::Input("a.bin");
  const Record record = MakeRecord(test::FullInspection(input));
  // The rendered text contains a newline, so the payload cannot rely on line ends to separate its
  // parts.
  const std::string payload = Pack("rendered\ntext", record);
  std::string rendered;
  Record back;
  ASSERT_TRUE(Unpack(payload, rendered, back));
  EXPECT_EQ(rendered, "rendered\ntext");
  // Comparing the serialised forms covers all fields at once; the round-trip test above checks
  // that form itself.
  EXPECT_EQ(Serialize(back), Serialize(record));
  for (size_t cut : {size_t{0}, size_t{2}, size_t{10}, payload.size() - 1}) {
    EXPECT_FALSE(Unpack(payload.substr(0, cut), rendered, back)) << cut;
  }
}

// Three edits make four differences, because the changed serial number shows up both as hex and as
// text.
TEST(Golden, NamesDifferencesByTheirPaths) {
  const ImageInput input = test::Input("a.bin");
  const Inspection base = test::FullInspection(input);
  Inspection other = base;
  other.af.point[2].lensPos += 20;
  other.vaCalib.entry[1].fNumber = 2.25f;
  other.sn.sn[0] = 'X';
  const ImageInput elsewhere = test::Input("b.bin");  // the input's name is never compared
  other.input = &elsewhere;
  const Record golden = MakeRecord(base);
  Record r = MakeRecord(other);
  CompareWithGolden(r, golden);
  EXPECT_EQ(r[Field("golden.fields")].text,
            "module_sn.hex module_sn.text af.points.2.lens_pos va_calib.entries.1.f_number");
  EXPECT_EQ(r[Field("golden.differences")].number, 4);
  EXPECT_EQ(r[Field("golden.identical")].number, 0);
  const std::vector<Difference> d = Differences(r, golden);
  ASSERT_EQ(d.size(), 4u);
  // Differences come in the order of the names above: index 2 is the lens position, raised by 20,
  // and index 0 is the serial's hex, a text with no numeric delta.
  EXPECT_EQ(d[2].DeltaText(r, golden), "+20");
  EXPECT_EQ(d[0].DeltaText(r, golden), "");
  Record same = MakeRecord(base);
  CompareWithGolden(same, golden);
  EXPECT_EQ(same[Field("golden.identical")].number, 1);
  EXPECT_EQ(same[Field("golden.fields")].text, "");
}

}  // namespace
}  // namespace inspector
