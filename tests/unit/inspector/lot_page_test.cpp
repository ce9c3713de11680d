// The lot page's markup: what comes from images and file names is escaped, the rules
// come worst first, and the page needs nothing from outside.
#include <gtest/gtest.h>

#include <string>

#include "inspector/gate/lot_page.h"
#include "lot_page_fixture.h"

namespace inspector::gate {
namespace {

TEST(HtmlEscape, EveryMarkupByteAndControlByte) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\" title='y'>&amp;</a>"),
            "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(HtmlEscape("tab\there\nline"), "tab\there\nline");
  EXPECT_EQ(HtmlEscape(std::string("a\0b\x1b\x7f", 5)),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(HtmlEscape("K418-\xC3\xA9.bin"), "K418-\xC3\xA9.bin");  // UTF-8 stays
}

TEST(LotPage, FileNamesAndSerialsAreTextNeverMarkup) {
  const std::string html = LotPageHtml(test::SampleLot());
  // The page has no script of its own and none gets in.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b>.bin"), std::string::npos);
  EXPECT_NE(html.find("dumps/&lt;img src=x onerror=alert(1)&gt;.bin"), std::string::npos);
  EXPECT_NE(html.find("dumps/a&amp;b &quot;quoted&quot; &#39;single&#39; &lt;b&gt;.bin"), std::string::npos);
  EXPECT_NE(html.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("rules lim&lt;1&gt;.csv"), std::string::npos);
  // Self-contained: nothing is fetched.
  for (const char* outside : {"http:", "https:", "src=\"", "<link", "@import", "url("}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("<meta name=\"viewport\""), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
}

TEST(LotPage, WorstRulesFirst) {
  std::vector<PageRule> rules = test::SampleLot().rules;
  // Cpk 0.75 (line 2), 7.17 (line 3), undefined with nothing outside (line 4).
  EXPECT_EQ(WorstFirst(rules), (std::vector<size_t>{0, 1, 2}));
  rules.push_back(test::RuleOf("af.points.0.lens_pos", 5, 100, 200, std::nullopt, {150, 160, 250, 260}));
  rules.push_back(test::RuleOf("af.points.2.lens_pos", 6, 299, 301, std::nullopt, {300, 300.5, 299.5, 300}));
  rules.push_back(test::RuleOf("af.points.3.lens_pos", 7, 100, 200, std::nullopt, {500, 500}));
  // Line 7: no deviation, every value outside: first. Then by Cpk: line 5 (-0.03),
  // line 2 (0.75), line 6 (0.82), line 3 (7.17); line 4 last.
  EXPECT_EQ(WorstFirst(rules), (std::vector<size_t>{5, 3, 0, 4, 1, 2}));
}

TEST(LotPage, UndefinedFiguresSayWhy) {
  const std::string html = LotPageHtml(test::SampleLot());
  EXPECT_NE(html.find("undefined (no deviation)"), std::string::npos);
  EXPECT_NE(html.find("undefined (one side open)"), std::string::npos);
  EXPECT_EQ(CapabilityText(1.3333, Undefined::kNone), "1.33");
}

}  // namespace
}  // namespace inspector::gate
