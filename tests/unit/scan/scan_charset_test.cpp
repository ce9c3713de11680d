// Charsets whose conversions keep state between characters, between the widths: a
// wide character that waits for the next one before it is written (BIG5-HKSCS holds
// U+00CA back, U+0304 or U+030C may join it), and one multibyte sequence that stands
// for two or more wide characters (BIG5-HKSCS 88 62 is U+00CA U+0304). Each field is
// converted as one text, so it must come out as the C library converts the whole
// field. The locales are compiled for the test from the system's locale sources, each
// in a child of its own.
#include <gtest/gtest.h>

#include <limits.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bounded_api/scan.h"
#include "tests/support/built_locale.h"
#include "tests/support/isolation.h"

namespace {

struct Charset {
  const char* source;   // localedef -i
  const char* charmap;  // localedef -f
};
void PrintTo(const Charset& c, std::ostream* os) {
  *os << c.source << "." << c.charmap;
}

void UseBuiltLocale(const Charset& c) {
  testsupport::UseBuiltLocale(c.source, c.charmap, std::string(c.source) + "." + c.charmap);
}

std::wstring Decode(const std::string& bytes) {
  mbstate_t state{};
  const char* from = bytes.c_str();
  std::vector<wchar_t> w(bytes.size() * MB_LEN_MAX + 1);  // one byte may stand for several
  const size_t n = mbsrtowcs(w.data(), &from, w.size(), &state);
  return n == static_cast<size_t>(-1) ? std::wstring(L"?failed") : std::wstring(w.data(), n);
}

std::string Encode(const std::wstring& wide) {
  mbstate_t state{};
  const wchar_t* from = wide.c_str();
  std::vector<char> b(wide.size() * MB_LEN_MAX + 1);
  const size_t n = wcsrtombs(b.data(), &from, b.size(), &state);
  return n == static_cast<size_t>(-1) ? std::string("?failed") : std::string(b.data(), n);
}

// The rows of the charset that shows both faults.
TEST(ScanCharset, Big5HkscsFieldsConvertAsOneText) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    UseBuiltLocale({"zh_HK", "BIG5-HKSCS"});
    if (Decode("\x88\x62") != L"\u00ca\u0304") testsupport::SkipChild("no BIG5-HKSCS converter in the C library");
    struct WideRow {
      const wchar_t* in;
      const wchar_t* format;
      unsigned capacity;
      int result;
      const char* out;  // what the destination holds (up to its terminator)
    };
    const WideRow wideRows[] = {
        {L"\u00caZ", L"%hs", 16, 1, "\x88\x66Z"},  // the held U+00CA written before Z
        {L"+f\u00ca\u0304Z", L"%hs", 16, 1, "+f\x88\x62Z"},
        {L"+f\u00ca\u030cZ", L"%s", 16, 1, "+f\x88\x64Z"},
        {L"\u00ca", L"%hs", 16, 1, "\x88\x66"},  // held to the end of the field
        {L"\u00ca", L"%hs", 3, 1, "\x88\x66"},   // the flushed bytes and the terminator fit
        {L"\u00ca Z", L"%hs", 2, 0, ""},         // one byte short at the end: emptied, stopped
        {L"\u00ca\u00ea\u0304 ", L"%hs", 16, 1, "\x88\x66\x88\xa3"},
        {L"\u00caZ", L"%h[^Z]", 16, 1, "\x88\x66"},
        {L"\u00ca \u00ca", L"%hs", 16, 1, "\x88\x66"},
    };
    for (const WideRow& r : wideRows) {
      SCOPED_TRACE(testing::Message() << "format " << testing::PrintToString(std::wstring(r.format)) << " capacity "
                                      << r.capacity);
      char b[32];
      memset(b, 0x55, sizeof b);
      EXPECT_EQ(r.result, swscanf_s(r.in, r.format, b, r.capacity));
      EXPECT_STREQ(r.out, b);
    }
    // %c stores no terminator: the held character is written at the end of the field.
    char c[8];
    memset(c, 0x55, sizeof c);
    EXPECT_EQ(1, swscanf_s(L"\u00caZ", L"%1hc", c, 8u));
    EXPECT_EQ(0, memcmp(c, "\x88\x66\x55", 3));
    memset(c, 0x55, sizeof c);
    EXPECT_EQ(1, swscanf_s(L"\u00caZ", L"%2hc", c, 8u));
    EXPECT_EQ(0, memcmp(c, "\x88\x66Z\x55", 4));
    // Two fields, two conversions.
    char d[8];
    memset(c, 0x55, sizeof c);
    EXPECT_EQ(2, swscanf_s(L"\u00ca \u00ca\u0304", L"%hs %hs", c, 8u, d, 8u));
    EXPECT_STREQ("\x88\x66", c);
    EXPECT_STREQ("\x88\x62", d);
    // A scan that stopped with the character held leaves nothing to the next call.
    EXPECT_EQ(0, swscanf_s(L"\u00ca Z", L"%hs", c, 2u));
    EXPECT_EQ(1, swscanf_s(L"Z", L"%hs", c, 8u));
    EXPECT_STREQ("Z", c);

    struct NarrowRow {
      const char* in;
      const char* format;
      unsigned capacity;
      int result;
      const wchar_t* out;
    };
    const NarrowRow narrowRows[] = {
        {"\x88\x62z", "%ls", 16, 1, L"\u00ca\u0304z"},  // the pending U+0304 stored too
        {"\x88\x64", "%ls", 16, 1, L"\u00ca\u030c"},
        {"\x88\x66\x88\xa3 ", "%ls", 16, 1, L"\u00ca\u00ea\u0304"},
        {"\x88\x62z", "%l[^z]", 16, 1, L"\u00ca\u0304"},
        {"\x88\x62", "%ls", 3, 1, L"\u00ca\u0304"},  // both and the terminator fit
        {"\x88\x62 z", "%ls", 2, 0, L""},            // the pending one does not: emptied, stopped
    };
    for (const NarrowRow& r : narrowRows) {
      SCOPED_TRACE(testing::Message() << "format " << r.format << " capacity " << r.capacity);
      wchar_t w[16];
      wmemset(w, 0x55, 16);
      EXPECT_EQ(r.result, sscanf_s(r.in, r.format, w, r.capacity));
      EXPECT_STREQ(r.out, w);
    }
    // %2lc reads two characters of the input; the first stands for two wide ones.
    wchar_t w[8];
    wmemset(w, 0x55, 8);
    EXPECT_EQ(1, sscanf_s("\x88\x62z", "%2lc", w, 8u));
    EXPECT_EQ(0, wmemcmp(w, L"\u00ca\u0304z\x55", 4));
    // The pending character that did not fit is not handed to the next call.
    EXPECT_EQ(0, sscanf_s("\x88\x62 z", "%ls", w, 2u));
    EXPECT_EQ(1, sscanf_s("z", "%ls", w, 8u));
    EXPECT_STREQ(L"z", w);
  }));
}

// The pieces random fields are made of, found in the charset itself: ASCII, the
// sequences that stand for more than one wide character, the bytes of the characters
// the charset holds back, and some ordinary multibyte characters. None of them is
// whitespace or above the basic plane (where the C library's %s and %[ and ours
// differ on purpose).
std::vector<std::string> Pieces() {
  std::vector<std::string> pieces = {"a", "Z", "7", "+", "~"};
  auto usable = [](const std::wstring& w) {
    if (w.empty() || w == L"?failed") return false;
    for (const wchar_t c : w) {
      if (iswspace(static_cast<wint_t>(c)) || static_cast<uint32_t>(c) > 0xFFFF) return false;
    }
    return true;
  };
  size_t ordinary = 0;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int next = 0; next < 0x100; ++next) {
      std::string seq(1, static_cast<char>(lead));
      if (next != 0) seq.push_back(static_cast<char>(next));
      mbstate_t state{};
      wchar_t wc = 0;
      const size_t r = mbrtowc(&wc, seq.data(), seq.size(), &state);
      if (r != seq.size()) {
        if (next == 0) continue;  // try the lead with a second byte
        continue;
      }
      const std::wstring w = Decode(seq);
      if (!usable(w)) {
        if (next == 0) break;
        continue;
      }
      if (w.size() > 1) {
        pieces.push_back(seq);  // stands for several wide characters
      } else if (++ordinary % 97 == 0) {
        pieces.push_back(seq);
      }
      if (next == 0) break;  // a one-byte character: no second byte to try
    }
  }
  for (wchar_t c = 0x80; c < 0x10000; ++c) {
    mbstate_t state{};
    char mb[MB_LEN_MAX * 2];
    if (wcrtomb(mb, c, &state) != 0) continue;  // not held back
    const size_t n = wcrtomb(mb, L'\0', &state);
    if (n > 1 && n <= sizeof mb && usable(Decode(std::string(mb, n - 1)))) pieces.emplace_back(mb, n - 1);
  }
  return pieces;
}

class ScanStatefulCharset : public testing::TestWithParam<Charset> {};

// Random fields of those pieces, through every string conversion between the widths,
// against the C library: its swscanf where it converts a field as one text (%s, %[),
// and its mbsrtowcs and wcsrtombs of the whole field otherwise (its %c drops a held
// character and its sscanf fails on a pending one).
TEST_P(ScanStatefulCharset, FieldsConvertAsTheCLibraryConvertsThem) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    UseBuiltLocale(GetParam());
    const std::vector<std::string> pieces = Pieces();
    size_t stateful = 0;
    for (const std::string& p : pieces) stateful += p.size() > 1 || static_cast<unsigned char>(p[0]) >= 0x80;
    if (stateful == 0) testsupport::SkipChild(std::string("no converter for ") + GetParam().charmap);
    std::mt19937 rng(2027);
    int bad = 0;
    int both = 0;  // fields checked in both directions
    for (int i = 0; i < 3000 && bad < 5; ++i) {
      std::string text;
      const int count = 1 + static_cast<int>(rng() % 12);
      for (int k = 0; k < count; ++k) text += pieces[rng() % pieces.size()];
      const std::wstring wide = Decode(text);
      const std::string narrow = Encode(wide);
      ASSERT_NE(L"?failed", wide);
      const std::string trace = testing::PrintToString(text);
      // Narrow input into wide destinations.
      std::vector<wchar_t> w(wide.size() + 2, 0x55);
      const unsigned cap = static_cast<unsigned>(wide.size() + 1);
      const std::string in = text + " tail";
      if (sscanf_s(in.c_str(), "%ls", w.data(), cap) != 1 || std::wstring(w.data()) != wide) {
        ++bad;
        ADD_FAILURE() << "%ls of " << trace << ": " << testing::PrintToString(std::wstring(w.data())) << " for "
                      << testing::PrintToString(wide);
      }
      wmemset(w.data(), 0x55, w.size());
      if (sscanf_s(in.c_str(), "%l[^ ]", w.data(), cap) != 1 || std::wstring(w.data()) != wide) {
        ++bad;
        ADD_FAILURE() << "%l[ of " << trace;
      }
      // %c counts the characters of the input: one per piece.
      const std::string lc = "%" + std::to_string(count) + "lc";
      wmemset(w.data(), 0x55, w.size());
      if (sscanf_s(in.c_str(), lc.c_str(), w.data(), cap) != 1 || wmemcmp(w.data(), wide.data(), wide.size()) != 0 ||
          w[wide.size()] != 0x55) {
        ++bad;
        ADD_FAILURE() << lc << " of " << trace;
      }
      // Wide input into narrow destinations, where the C library converts the text back.
      if (narrow == "?failed") continue;
      ++both;
      const std::wstring win = wide + L" tail";
      std::vector<char> ours(narrow.size() + 2, 0x55);
      std::vector<char> theirs(narrow.size() + 2, 0x55);
      const unsigned bytes = static_cast<unsigned>(narrow.size() + 1);
      for (const auto& [mine, libc] : {std::pair{L"%hs", L"%s"}, std::pair{L"%h[^ ]", L"%[^ ]"}}) {
        memset(ours.data(), 0x55, ours.size());
        memset(theirs.data(), 0x55, theirs.size());
        const int r = swscanf_s(win.c_str(), mine, ours.data(), bytes);
        const int expected = swscanf(win.c_str(), libc, theirs.data());
        if (r != expected || strcmp(ours.data(), theirs.data()) != 0 || std::string(ours.data()) != narrow) {
          ++bad;
          ADD_FAILURE() << testing::PrintToString(std::wstring(mine)) << " of " << trace << ": "
                        << testing::PrintToString(std::string(ours.data())) << " for "
                        << testing::PrintToString(std::string(theirs.data()));
        }
      }
      const std::wstring hc = L"%" + std::to_wstring(wide.size()) + L"hc";
      memset(ours.data(), 0x55, ours.size());
      if (swscanf_s(win.c_str(), hc.c_str(), ours.data(), bytes) != 1 ||
          memcmp(ours.data(), narrow.data(), narrow.size()) != 0 || ours[narrow.size()] != 0x55) {
        ++bad;
        ADD_FAILURE() << "%hc of " << trace;
      }
    }
    EXPECT_EQ(0, bad);
    EXPECT_GT(both, 1000) << "too few fields the C library converts back";
  }));
}

INSTANTIATE_TEST_SUITE_P(Charsets, ScanStatefulCharset,
                         testing::Values(Charset{"zh_HK", "BIG5-HKSCS"}, Charset{"ja_JP", "EUC-JISX0213"},
                                         Charset{"ja_JP", "SHIFT_JISX0213"}, Charset{"ta_IN", "TSCII"}),
                         [](const testing::TestParamInfo<Charset>& info) {
                           std::string name = info.param.charmap;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
