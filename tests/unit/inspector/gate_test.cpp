// The tolerance gate: the rules table and its refusals, the text patterns, the checks of
// one image, and the capability figures against values worked out by hand.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "inspector/gate/capability.h"
#include "inspector/gate/lot_gate.h"
#include "inspector/gate/pattern.h"
#include "inspector/gate/rules.h"
#include "inspector/gate/schema_catalogue.h"

namespace inspector::gate {
namespace {

constexpr const char* kHeader = "field,lower,upper,pattern,required\n";

// Returns the parser's message, or an empty string when the rules are accepted, so one comparison
// covers both outcomes. The golden flag tells the parser whether limits relative to a golden image
// are allowed. The caller's set is filled only on success and is otherwise left as it was.
std::string Parse(const std::string& text, bool golden, RuleSet* out = nullptr) {
  RuleSet rules;
  std::string error;
  if (!ParseRules(text, "lim.csv", SchemaCatalogue(), golden, rules, error)) return error;
  if (out != nullptr) *out = std::move(rules);
  return "";
}

TEST(Rules, EachFaultIsRefusedWithFileLineAndReason) {
  const struct {
    std::string text;
    bool golden;
    std::string error;  // empty: accepted
  } cases[] = {
      {std::string(kHeader) + "af.points.*.lens_pos,100,500,,\n", false, ""},
      {"\xEF\xBB\xBF" + std::string(kHeader) + "af.points.*.lens_pos,100,500,,\n", false, ""},  // a BOM
      {"# comment\n\n  # indented comment\r\n" + std::string(kHeader) +
           "virtual_va.entries.0.code,golden-10,golden+10,,\n",
       true, ""},
      {std::string(kHeader) + "module_sn.text,,,\"TOV[A-Z]{3,5}*\",yes\n", false, ""},
      {std::string(kHeader) + " va_calib.entries.*.f_number , 1.2 , 4.5e0 , , no \r\n", false, ""},
      {std::string(kHeader) + "af.points.3.lens_pos,,,,yes\n", false, ""},
      {std::string(kHeader) + "fuse_id.hex,,,[0-9a-f]{60},\n", false, ""},
      // Refusals.
      {std::string(kHeader) + "af.points.*.lens,1,2,,\n", false,
       "lim.csv:2: unknown field 'af.points.*.lens': no field of the report has this path"},
      {std::string(kHeader) + "golden.differences,,3,,\n", true,
       "lim.csv:2: unknown field 'golden.differences': no field of the report has this path"},
      {std::string(kHeader) + "*.points.0.lens_pos,1,2,,\n", false,
       "lim.csv:2: unknown field '*.points.0.lens_pos': no field of the report has this path"},
      {std::string(kHeader) + "af..lens_pos,1,2,,\n", false,
       "lim.csv:2: the field 'af..lens_pos' is not a field path (keys of a-z, 0-9 and _ joined by '.', '*' for a list "
       "index)"},
      {std::string(kHeader) + "af.points.1*.lens_pos,1,2,,\n", false,
       "lim.csv:2: the field 'af.points.1*.lens_pos' is not a field path (keys of a-z, 0-9 and _ joined by '.', '*' "
       "for a list index)"},
      {std::string(kHeader) + "module_sn.text,1,2,,\n", false,
       "lim.csv:2: 'module_sn.text' is a text field: limits need a number field (a text takes a pattern)"},
      {std::string(kHeader) + "af.valid,,,x,\n", false,
       "lim.csv:2: 'af.valid' is a number field: a pattern needs a text field (a number takes limits)"},
      {std::string(kHeader) + "otp_flag,0,1,,\n", false,
       "lim.csv:2: 'otp_flag' is a flag field: limits need a number field"},
      {std::string(kHeader) + "checksum.answers,,,4,\n", false,
       "lim.csv:2: 'checksum.answers' is a list field: a pattern needs a text field"},
      {std::string(kHeader) + "af.points.0.lens_pos,golden-5,,,\n", false,
       "lim.csv:2: the lower limit 'golden-5' is relative to the golden image: it needs --golden"},
      {std::string(kHeader) + "af.points.0.lens_pos,,golden,,\n", false,
       "lim.csv:2: the upper limit 'golden' is relative to the golden image: it needs --golden"},
      {std::string(kHeader) + "af.points.0.lens_pos,20,10,,\n", false,
       "lim.csv:2: the lower limit 20 is above the upper limit 10"},
      {std::string(kHeader) + "af.points.0.lens_pos,golden+5,golden-5,,\n", true,
       "lim.csv:2: the lower limit golden+5 is above the upper limit golden-5"},
      {std::string(kHeader) + "af.points.0.lens_pos,0x10,,,\n", false,
       "lim.csv:2: the lower limit '0x10' is not a number, golden, golden+N or golden-N"},
      {std::string(kHeader) + "af.points.0.lens_pos,,nan,,\n", false,
       "lim.csv:2: the upper limit 'nan' is not a number, golden, golden+N or golden-N"},
      {std::string(kHeader) + "af.points.0.lens_pos,golden+-5,,,\n", true,
       "lim.csv:2: the lower limit 'golden+-5' is not a number, golden, golden+N or golden-N"},
      {std::string(kHeader) + "af.points.0.lens_pos,1e999,,,\n", false,
       "lim.csv:2: the lower limit '1e999' is not a number, golden, golden+N or golden-N"},
      {std::string(kHeader) + "af.points.0.lens_pos,1,2,,maybe\n", false,
       "lim.csv:2: 'maybe' is not a value of required: yes, no or empty"},
      {std::string(kHeader) + "af.points.0.lens_pos,,,,\n", false,
       "lim.csv:2: the rule on 'af.points.0.lens_pos' checks nothing: give a limit, a pattern or required yes"},
      {std::string(kHeader) + "af.points.0.lens_pos,1,2\n", false,
       "lim.csv:2: 3 cells where a rule has 5 (field,lower,upper,pattern,required)"},
      {std::string(kHeader) + "module_sn.text,,,\"TOV,*,\n", false, "lim.csv:2: a quoted cell is not closed"},
      {std::string(kHeader) + "module_sn.text,,,\"TOV\"x,\n", false, "lim.csv:2: text after a quoted cell"},
      {std::string(kHeader) + "module_sn.text,,,TO\"V,\n", false,
       "lim.csv:2: a quote inside a cell that does not begin with one"},
      {std::string(kHeader) + "module_sn.text,,,[A-,\n", false,
       "lim.csv:2: the pattern '[A-': '[' is not closed by ']'"},
      {std::string(kHeader) + "\n# two\naf.points.0.lens_pos,1,2,,\nmodule_sn.text,,,A{300},\n", false,
       "lim.csv:5: the pattern 'A{300}': '{300}' is not a count: {n} (1 to 255) or {n,m} (0 <= n <= m, 1 <= m <= 255)"},
      {"field,lower,upper,pattern\naf.points.0.lens_pos,1,2,,\n", false,
       "lim.csv:1: the first line must be the header field,lower,upper,pattern,required"},
      {"af.points.0.lens_pos,1,2,,\n", false,
       "lim.csv:1: the first line must be the header field,lower,upper,pattern,required"},
      {std::string(kHeader) + "# nothing\n", false, "lim.csv: no rules after the header"},
      {"", false, "lim.csv: no rules (and no header)"},
      {std::string(kHeader) + "af.points.0.lens_pos,1,2,,\n" + std::string("x\0y", 3), false,
       "lim.csv: holds a NUL byte: not a table of rules"},
      {std::string(kHeader) + std::string(200, 'x') + ",1,2,,\n", false,
       "lim.csv:2: unknown field '" + std::string(80, 'x') + "'...: no field of the report has this path"},
      // Text from the file comes back as it is: the message is escaped once where it is said.
      {std::string(kHeader) + "af\x1b[2J,1,2,,\n", false,
       "lim.csv:2: the field 'af\x1b[2J' is not a field path (keys of a-z, 0-9 and _ joined by '.', '*' for a list "
       "index)"},
  };
  for (const auto& c : cases) {
    // PrintToString shows control bytes and the NUL of a failing table in readable form, which
    // streaming the text directly would not.
    EXPECT_EQ(Parse(c.text, c.golden), c.error) << ::testing::PrintToString(c.text);
  }
}

TEST(Rules, StarNamesEveryListElementAndTheCellsAreRead) {
  RuleSet rules;
  // The second rule has its field and its pattern in quotes. Inside quotes a comma belongs to the
  // cell and a doubled quote stands for one, so the pattern read back ends in ,"x" and the row
  // still has five cells.
  ASSERT_EQ(Parse(std::string(kHeader) + "af.points.*.lens_pos,golden-10,golden+10,,yes\n"
                                         "\"module_sn.text\",,,\"TOV[A-Z]{3,5},\"\"x\"\"\",\n",
                  true, &rules),
            "");
  ASSERT_EQ(rules.rules.size(), 2u);
  const Rule& af = rules.rules[0];
  EXPECT_EQ(af.line, 2u);
  // The star is expanded against the catalogue while parsing: the one rule holds the indices of
  // the four list elements in order, and they share its limits and its line.
  ASSERT_EQ(af.fields.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(SchemaCatalogue().FieldPath(af.fields[i]), "af.points." + std::to_string(i) + ".lens_pos");
  }
  // A relative limit is kept as a base and a signed offset, golden-10 as kGolden with -10, because
  // the golden value is not known until the checks are resolved.
  EXPECT_EQ(af.lower.base, Limit::Base::kGolden);
  EXPECT_EQ(af.lower.value, -10);
  EXPECT_EQ(af.upper.value, 10);
  EXPECT_TRUE(af.required);
  EXPECT_TRUE(rules.NeedsGolden());
  EXPECT_EQ(rules.rules[1].patternText, "TOV[A-Z]{3,5},\"x\"");
  EXPECT_EQ(rules.rules[1].kind, ValueKind::kText);
}

TEST(Rules, AFileThatCannotBeReadIsNamed) {
  RuleSet rules;
  std::string error;
  EXPECT_FALSE(ReadRules("/nonexistent/lim.csv", SchemaCatalogue(), false, rules, error));
  EXPECT_EQ(error, "/nonexistent/lim.csv: cannot read the rules: No such file or directory");
  // On Linux a directory can be opened for reading and fails only when it is read, so an error
  // check on the open alone would not be enough for this case.
  EXPECT_FALSE(ReadRules("/", SchemaCatalogue(), false, rules, error));
  EXPECT_EQ(error, "/: cannot read the rules: Is a directory");
}

// A pattern has to cover the text from its first byte to its last, which is why TOV does not match
// TOVK. A count repeats the one element before it: [0-9]{4} takes exactly four digits, neither
// three nor five. A ] placed first in a class is an ordinary member, and elsewhere in the class it
// needs a backslash.
TEST(Pattern, MatchesTheWholeText) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"TOV*", "TOVK418", true},
      {"TOV*", "XTOV", false},
      {"TOV", "TOVK", false},
      {"*", "", true},
      {"?", "", false},
      {"??", "ab", true},
      {"[0-9]{4}", "2612", true},
      {"[0-9]{4}", "261", false},
      {"[0-9]{4}", "26123", false},
      {"A{2,3}", "A", false},
      {"A{2,3}", "AAA", true},
      {"A{2,3}", "AAAA", false},
      {"A{0,2}B", "B", true},
      {"[!0-9]", "a", true},
      {"[^0-9]", "5", false},
      {"[]]", "]", true},
      {"[a\\]]", "]", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"[A-Z0-9]{30}", "TOVK418QMZ2612N07A00042731P1C0", true},
      {"TOVK418QMZ[0-9]{4}N[0-9]{2}A*", "TOVK418QMZ2612N07A00042731P1C0", true},
      {"TOVK418QMZ[0-9]{4}N[0-9]{2}A*", "TOVK418QMZ26X2N07A00042731P1C0", false},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"*.bin", "K418-0001.bin", true},
  };
  for (const auto& c : cases) {
    Pattern p;
    std::string error;
    // A pattern that does not compile ends the test here, since a match result from it would say
    // nothing about the row.
    ASSERT_TRUE(p.Compile(c.pattern, error)) << c.pattern << ": " << error;
    EXPECT_EQ(p.Matches(c.text), c.match) << c.pattern << " on " << c.text;
  }
}

// A pattern that backtracking matchers take exponential time on, on a long text: the
// answer comes (the test would time out otherwise) and is right.
TEST(Pattern, PathologicalPatternOnALongText) {
  Pattern p;
  std::string error;
  std::string pattern;
  // Forty stars, each followed by an a, give a matcher that retries every star a huge number of
  // ways to divide the run of a's. The final b, absent from the first text, forces it through all
  // of them before it can answer no.
  for (int i = 0; i < 40; ++i) pattern += "*a";
  pattern += "b";
  ASSERT_TRUE(p.Compile(pattern, error)) << error;
  EXPECT_FALSE(p.Matches(std::string(200000, 'a')));
  EXPECT_TRUE(p.Matches(std::string(200000, 'a') + "b"));
}

// Two separate size limits are tested. The five {255} counts make a pattern of only 30 bytes that
// stands for 1275, over the limit of 1024; the last row is one byte over the 512 allowed for the
// pattern's own text. A count of {0} is refused although {0,2} is accepted, because the upper
// number must be at least 1.
TEST(Pattern, FaultsAreSaid) {
  const struct {
    std::string pattern;
    std::string error;
  } cases[] = {
      {"[abc", "'[' is not closed by ']'"},
      {"[z-a]", "the range z-a in [...] runs backwards"},
      {"{3}", "'{' with nothing before it to repeat (write \\{ for the byte)"},
      {"*{3}", "'*' takes no count"},
      {"a{0}", "'{0}' is not a count: {n} (1 to 255) or {n,m} (0 <= n <= m, 1 <= m <= 255)"},
      {"a{3,2}", "'{3,2}' is not a count: {n} (1 to 255) or {n,m} (0 <= n <= m, 1 <= m <= 255)"},
      {"a{2", "'{2' is not a count: {n} (1 to 255) or {n,m} (0 <= n <= m, 1 <= m <= 255)"},
      {"a\\", "the pattern ends in a lone '\\'"},
      {"a{255}b{255}c{255}d{255}e{255}", "the pattern stands for more than 1024 bytes"},
      {std::string(513, 'a'), "the pattern is longer than 512 bytes"},
  };
  for (const auto& c : cases) {
    Pattern p;
    std::string error;
    EXPECT_FALSE(p.Compile(c.pattern, error)) << c.pattern;
    EXPECT_EQ(error, c.error) << c.pattern;
  }
}

// Two fields by hand: a number list of three and a text.
class TinyCatalogue : public FieldCatalogue {
 public:
  // Indices 0 to 2 are p.0.v to p.2.v and index 3 is sn. The tests below use these indices as keys
  // of their readers, so the count, the paths and the kinds have to change together.
  size_t FieldCount() const override { return 4; }
  std::string FieldPath(size_t f) const override { return f < 3 ? "p." + std::to_string(f) + ".v" : std::string("sn"); }
  ValueKind Kind(size_t f) const override { return f < 3 ? ValueKind::kNumber : ValueKind::kText; }
  const char* KindName(size_t f) const override { return f < 3 ? "number" : "text"; }
};

class MapReader : public FieldReader {
 public:
  std::map<size_t, Reading> values;
  // A field without an entry reads as a default Reading, which the checks treat as absent. Leaving
  // a key out of the map is how a test makes a value missing.
  Reading Read(size_t f) const override {
    const auto it = values.find(f);
    return it == values.end() ? Reading() : it->second;
  }
};

// The present flag has to be set along with the value, or the checks would take the field as
// missing. Num fills only the number and Text only the text, matching the kind TinyCatalogue gives
// the field.
Reading Num(double v) {
  Reading r;
  r.present = true;
  r.number = v;
  return r;
}
Reading Text(const std::string& t) {
  Reading r;
  r.present = true;
  r.text = t;
  return r;
}

TEST(Checks, RelativeLimitsComeFromTheGoldenAndOnlyRequiredAbsenceFails) {
  const TinyCatalogue catalogue;
  RuleSet rules;
  std::string error;
  ASSERT_TRUE(ParseRules(std::string(kHeader) + "p.*.v,golden-10,golden+10,,\nsn,,,AB?{2},yes\np.2.v,,,,yes\n", "t.csv",
                         catalogue, true, rules, error))
      << error;
  MapReader golden;
  golden.values = {{0, Num(100)}, {1, Num(200)}, {2, Num(300)}};
  std::vector<Check> checks;
  ASSERT_TRUE(ResolveChecks(rules, catalogue, &golden, checks, error)) << error;
  // One check per rule and field: three from the star, one for sn and one for the required p.2.v.
  // The order is that of the rules, so index 1 is p.1.v, with limits 200 - 10 and 200 + 10.
  ASSERT_EQ(checks.size(), 5u);
  EXPECT_EQ(*checks[1].lower, 190);
  EXPECT_EQ(*checks[1].upper, 210);

  // A relative limit on a decimal value is the decimal sum, not its binary neighbour.
  RuleSet tenths;
  ASSERT_TRUE(
      ParseRules(std::string(kHeader) + "p.0.v,golden-0.1,golden+0.1,,\n", "t.csv", catalogue, true, tenths, error));
  MapReader f;
  // This reader plays the golden image. In doubles 1.6 + 0.1 comes out as 1.7000000000000002, so a
  // plain addition would fail the exact comparison with 1.7.
  f.values = {{0, Num(1.6)}};
  std::vector<Check> near;
  ASSERT_TRUE(ResolveChecks(tenths, catalogue, &f, near, error));
  EXPECT_EQ(*near[0].upper, 1.7);
  EXPECT_EQ(NumberText(*near[0].lower), "1.5");

  MapReader image;  // p.0 inside on its limit, p.1 above, p.2 missing (required by line 4)
  image.values = {{0, Num(90)}, {1, Num(210.5)}, {3, Text("ABx")}};
  std::vector<std::string> said;
  for (const Breach& b : CheckImage(rules, checks, image, catalogue)) {
    said.push_back(BreachText(b, rules, checks, catalogue));
  }
  EXPECT_EQ(said,
            (std::vector<std::string>{"p.1.v 210.5 above 210", "sn 'ABx' does not match 'AB?{2}'", "p.2.v missing"}));

  // All fields are present now and the text fits, which leaves p.0.v, half a unit under its limit
  // of 100 - 10, as the single breach.
  image.values = {{0, Num(89.5)}, {1, Num(200)}, {2, Num(300)}, {3, Text("ABxy")}};
  said.clear();
  for (const Breach& b : CheckImage(rules, checks, image, catalogue)) {
    said.push_back(BreachText(b, rules, checks, catalogue));
  }
  EXPECT_EQ(said, (std::vector<std::string>{"p.0.v 89.5 below 90"}));

  // A reason goes into the reports: the image's text in the escaped form they show.
  image.values = {{0, Num(90)}, {1, Num(200)}, {2, Num(300)}, {3, Text("A\x1b\xff")}};
  const std::vector<Breach> breaches = CheckImage(rules, checks, image, catalogue);
  ASSERT_EQ(breaches.size(), 1u);
  // The message shows the escaped form of the image's bytes, while the pattern is quoted as it
  // stands in the rules. The text has three bytes where the pattern needs four.
  EXPECT_EQ(BreachText(breaches[0], rules, checks, catalogue), "sn 'A\\x1B\\xFF' does not match 'AB?{2}'");
}

TEST(Checks, TheGoldenMustHoldWhatARelativeLimitNeedsAndLimitsMustNotCross) {
  const TinyCatalogue catalogue;
  RuleSet rules;
  std::string error;
  ASSERT_TRUE(ParseRules(std::string(kHeader) + "\np.*.v,golden-1,,,\n", "t.csv", catalogue, true, rules, error));
  MapReader golden;
  golden.values = {{0, Num(1)}, {1, Num(2)}};  // no p.2
  std::vector<Check> checks;
  EXPECT_FALSE(ResolveChecks(rules, catalogue, &golden, checks, error));
  EXPECT_EQ(error, "t.csv:3: the golden image has no value for p.2.v, which the limit golden-1 is relative to");

  // The same RuleSet is parsed into again, and the expected error relies on its old rules being
  // replaced: the star rule would otherwise fail first, on p.1.v. A relative limit against a fixed
  // one cannot be compared while parsing. With the golden value 8 it becomes 13 against 10, and
  // the message gives both the written and the computed limits.
  ASSERT_TRUE(ParseRules(std::string(kHeader) + "p.0.v,golden+5,10,,\n", "t.csv", catalogue, true, rules, error));
  golden.values = {{0, Num(8)}};
  EXPECT_FALSE(ResolveChecks(rules, catalogue, &golden, checks, error));
  EXPECT_EQ(error, "t.csv:2: the lower limit golden+5 (13) is above the upper limit 10 (10)");
}

TEST(Checks, AnFNumberIsComparedAsTheReportWritesIt) {
  // 1.6f is 1.60000002384...: compared as a widened float it would break an upper limit of 1.6.
  RuleSet rules;
  std::string error;
  // Equal lower and upper limits are accepted and leave 1.6 as the only passing value, so the
  // slightest widening error shows.
  ASSERT_TRUE(ParseRules(std::string(kHeader) + "virtual_va.entries.0.f_number,1.6,1.6,,\n", "f.csv", SchemaCatalogue(),
                         false, rules, error))
      << error;
  std::vector<Check> checks;
  // No golden image is needed, because both limits are plain numbers.
  ASSERT_TRUE(ResolveChecks(rules, SchemaCatalogue(), nullptr, checks, error));
  Record record = FailedRecord("x", Status::kOk, "");
  record.values[rules.rules[0].fields[0]].present = true;
  // The float's shortest decimal text is 1.6, and that is the value compared with the limits.
  record.values[rules.rules[0].fields[0]].real = 1.6f;
  EXPECT_TRUE(CheckImage(rules, checks, RecordReader(record), SchemaCatalogue()).empty());
  // This literal is the next float above 1.6f. Its text is 1.6000001, a real difference in the
  // report, so it must break the upper limit.
  record.values[rules.rules[0].fields[0]].real = 1.6000001f;
  EXPECT_EQ(CheckImage(rules, checks, RecordReader(record), SchemaCatalogue()).size(), 1u);
}

// The tolerance is relative for expected values above 1 and an absolute 1e-9 below that, so small
// figures are not held to an impossible precision. The ASSERT leaves this helper before an empty
// optional could be dereferenced; the calling test goes on.
void ExpectNear(const std::optional<double>& value, double expected) {
  ASSERT_TRUE(value.has_value());
  EXPECT_NEAR(*value, expected, 1e-9 * std::max(1.0, std::fabs(expected)));
}

TEST(Capability, FiguresOfSmallLotsWorkedOutByHand) {
  // 1..5 against 0..10: mean 3, s^2 = (4+1+0+1+4)/4 = 2.5, Cp = 10/(6 s), Cpk = 3/(3 s).
  Capability a(0, 10);
  for (const double v : {1, 2, 3, 4, 5}) a.Add(v);
  Figures f = a.Result();
  EXPECT_EQ(f.count, 5u);
  EXPECT_DOUBLE_EQ(f.mean, 3);
  EXPECT_DOUBLE_EQ(f.deviation, std::sqrt(2.5));
  EXPECT_EQ(f.min, 1);
  EXPECT_EQ(f.max, 5);
  EXPECT_EQ(f.outside, 0u);
  ExpectNear(f.cp, 1.0540925533894598);
  // Cpk takes the nearer limit: the mean 3 is 3 above the lower limit and 7 below the upper one,
  // so the lower side decides.
  ExpectNear(f.cpk, 0.63245553203367588);

  // Upper side only: 10, 12, 14 against at most 20: s = 2, Cpk = 8/6; Cp undefined.
  Capability upper(std::nullopt, 20);
  for (const double v : {10, 12, 14}) upper.Add(v);
  f = upper.Result();
  EXPECT_DOUBLE_EQ(f.deviation, 2);
  EXPECT_FALSE(f.cp.has_value());
  // An absent figure comes with its reason. Cp needs the distance between two limits, while Cpk
  // can be computed from the one side that exists.
  EXPECT_EQ(f.cpWhy, Undefined::kOpenSide);
  ExpectNear(f.cpk, 4.0 / 3);

  // Lower side only, two of them below it: at least 13 gives Cpk = (12-13)/6.
  Capability lower(13, std::nullopt);
  for (const double v : {10, 12, 14}) lower.Add(v);
  f = lower.Result();
  EXPECT_EQ(f.outside, 2u);
  // A mean beyond its limit gives a negative Cpk, which is kept and not cut off at zero.
  ExpectNear(f.cpk, -1.0 / 6);
  EXPECT_EQ(f.cpWhy, Undefined::kOpenSide);

  // Values on the limits are inside.
  Capability edges(350, 360);
  for (const double v : {350, 355, 360, 361, 349}) edges.Add(v);
  EXPECT_EQ(edges.Result().outside, 2u);
}

// The rows also fix which reason wins when several apply. Equal values with one open side give
// kOpenSide for Cp, since a deviation would not help it, but kNoDeviation for Cpk. Cp and Cpk both
// report kTooFew for a single value and for none.
TEST(Capability, UndefinedWhereTheFormulasAre) {
  const struct {
    std::vector<double> values;
    std::optional<double> lower, upper;
    Undefined cp, cpk;
  } cases[] = {
      {{5, 5, 5}, 0, 10, Undefined::kNoDeviation, Undefined::kNoDeviation},
      {{5, 5, 5}, std::nullopt, 10, Undefined::kOpenSide, Undefined::kNoDeviation},
      {{7}, 0, 10, Undefined::kTooFew, Undefined::kTooFew},
      {{}, 0, 10, Undefined::kTooFew, Undefined::kTooFew},
      {{1, 2}, std::nullopt, std::nullopt, Undefined::kNoLimits, Undefined::kNoLimits},
  };
  for (const auto& c : cases) {
    Capability cap(c.lower, c.upper);
    for (const double v : c.values) cap.Add(v);
    const Figures f = cap.Result();
    EXPECT_EQ(f.cpWhy, c.cp) << c.values.size();
    EXPECT_EQ(f.cpkWhy, c.cpk) << c.values.size();
    EXPECT_FALSE(f.cp.has_value());
    EXPECT_FALSE(f.cpk.has_value());
  }
  Capability one(0, 10);
  one.Add(7);
  // One value is too few for Cp and Cpk but still has a mean, and its deviation is reported as 0.
  EXPECT_EQ(one.Result().mean, 7);
  EXPECT_EQ(one.Result().deviation, 0);
}

// Values close together far from zero: a sum of squares loses every digit of their
// spread there, the running update none.
TEST(Capability, NumericallyStableFarFromZero) {
  Capability far(1e9, 1e9 + 20);
  // The squares are near 1e18, where neighbouring doubles are 128 apart, more than the whole sum
  // of squared distances, which is 90. The offsets average (4 + 7 + 13 + 16) / 4 = 10.
  for (const double v : {4, 7, 13, 16}) far.Add(1e9 + v);
  const Figures f = far.Result();
  EXPECT_DOUBLE_EQ(f.mean, 1e9 + 10);
  EXPECT_NEAR(f.deviation, std::sqrt(30.0), 1e-6);  // (36 + 9 + 9 + 36) / 3
  ExpectNear(f.cp, 20 / (6 * std::sqrt(30.0)));
}

// A lot of five through the gate: p.0 spreads, p.1 is missing in two images, p.2 never moves.
TEST(LotGate, FiguresPerFieldOverTheLotInTextAndJson) {
  const TinyCatalogue catalogue;
  RuleSet rules;
  std::string error;
  ASSERT_TRUE(ParseRules(std::string(kHeader) + "p.*.v,0,10,,\nsn,,,A*,\n", "t.csv", catalogue, false, rules, error));
  // The gate takes over the rules, so the local set must not be used after this line.
  LotGate gate(std::move(rules), catalogue);
  // Resolving comes before the first Check, because it turns the rules into the checks the images
  // are held against. Passing no golden image works here since the limits are fixed numbers.
  ASSERT_TRUE(gate.Resolve(nullptr, error)) << error;
  for (int i = 1; i <= 5; ++i) {
    MapReader image;
    image.values = {{0, Num(i)}, {2, Num(5)}, {3, Text(i == 5 ? "B" : "A1")}};
    // p.1 gets 4, 4 and 11 in images 3 to 5 and is absent from the first two. It has no required
    // mark, so those images still pass.
    if (i > 2) image.values[1] = Num(i == 5 ? 11 : 4);
    // Each image is checked first, and the outcome is handed to Count together with its values.
    // Broken images add to the figures too: the 11 of the fifth is counted in p.1's row.
    gate.Count(image, !gate.Check(image).empty());
  }
  EXPECT_EQ(gate.imagesBroken(), 1u);  // the fifth: p.1 is 11 and sn does not match
  const std::vector<CapabilityRow> rows = gate.Rows();
  ASSERT_EQ(rows.size(), 3u);  // the text rule has no figures
  // Only images that hold the field count, so n is 3 in a lot of five.
  EXPECT_EQ(rows[1].figures.count, 3u);
  EXPECT_EQ(rows[1].figures.outside, 1u);
  // Numbers are written with the digits needed to read back the same double. An undefined figure
  // is null and its reason stands in the matching _undefined key, which is null when the figure
  // exists.
  EXPECT_EQ(CapabilityJson({rows[0], rows[2]}),
            "[{\"field\":\"p.0.v\",\"line\":2,\"lower\":0,\"upper\":10,\"n\":5,\"mean\":3,\"sd\":1.5811388300841898,"
            "\"min\":1,\"max\":5,\"outside\":0,\"cp\":1.0540925533894598,\"cpk\":0.6324555320336759,"
            "\"cp_undefined\":null,\"cpk_undefined\":null},"
            "{\"field\":\"p.2.v\",\"line\":2,\"lower\":0,\"upper\":10,\"n\":5,\"mean\":5,\"sd\":0,\"min\":5,"
            "\"max\":5,\"outside\":0,\"cp\":null,\"cpk\":null,\"cp_undefined\":\"no deviation\",\"cpk_undefined\":"
            "\"no deviation\"}]");
  // The text table is for reading and shortens the deviation to 1.58114. The expected pieces
  // include the column spacing, so a change of a column's width has to be carried over here.
  const std::string text = CapabilityTextSection(rows, "t.csv");
  EXPECT_EQ(text.substr(0, text.find('\n')), "Capability (rules t.csv)");
  EXPECT_NE(
      text.find("  p.0.v     2         0        10      5          3    1.58114         1         5       0  1.05"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("undefined (no deviation)        undefined (no deviation)"), std::string::npos) << text;
}

// 0.1 + 0.2 is not the double nearest to 0.3, so it needs 17 digits to read back, while 1.6 is
// enough for its own double. A whole number gets no decimal point.
TEST(NumberText, ShortestThatReadsBack) {
  EXPECT_EQ(NumberText(410), "410");
  EXPECT_EQ(NumberText(1.6), "1.6");
  EXPECT_EQ(NumberText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(NumberText(-12.5), "-12.5");
}

}  // namespace
}  // namespace inspector::gate
