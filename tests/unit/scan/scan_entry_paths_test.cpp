// The string entry point reads its own string up to the terminator where it can and
// measures it first elsewhere; the engine over a memory source of the caller's is
// always handed the length. Both must give the same result and the same bytes in
// every destination: random formats of plain and general directives, literals and
// whitespace over random inputs (signs, prefixes, long digit runs, an input that ends
// inside a directive), from a fixed seed.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bounded_api/scan.h"
#include "tests/unit/scan/scan_call.h"

using namespace scantest;

namespace {

constexpr size_t kBuf = 32;
constexpr unsigned char kUntouched = 0xEE;

struct Element {
  const char* text;
  bool stores;    // takes a pointer
  bool capacity;  // and a capacity after it
};

const std::vector<Element>& Elements() {
  static const std::vector<Element> e = {
      {"%d", true, false},   {"%u", true, false}, {"%x", true, false}, {"%o", true, false},  {"%d", true, false},
      {"%x", true, false},   {"%s", true, true},  {"%i", true, false}, {"%5d", true, false}, {"%lld", true, false},
      {"%hhd", true, false}, {"%n", true, false}, {"%c", true, true},  {"%%", false, false}, {"%*d", false, false},
      {" ", false, false},   {" ", false, false}, {",", false, false}, {"a", false, false},  {"x", false, false},
      {"-", false, false},   {"0", false, false}, {"%f", true, false}, {"%2x", true, false},
  };
  return e;
}

const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> p = {
      "0",
      "1",
      "7",
      "12",
      "345",
      "6789",
      "-",
      "+",
      " ",
      "  ",
      "\t",
      ",",
      "a",
      "x",
      "X",
      "0x",
      "0X",
      "ff",
      "%",
      "1.5",
      "e3",
      "-0",
      "9999999999999999999999",
      "18446744073709551615",
      "18446744073709551616",
      "777777777777777777777777",
      "fffffffffffffffff",
      "2147483648",
      "-2147483649",
      "4294967296",
  };
  return p;
}

int RunSource(ScanSource* src, const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  const int r = SecInputS(src, f, ap);
  va_end(ap);
  return r;
}

// SecInputS over a memory source of the string's bytes (without the terminator).
struct SourceScan {
  template <class... A>
  int operator()(const char* text, const char* f, A... a) const {
    ScanSource src{};
    src.mode = SCAN_SOURCE_STRING;
    src.cur = text;
    src.remaining = strlen(text);
    return RunSource(&src, f, a...);
  }
};

struct Destinations {
  explicit Destinations(const std::vector<uint32_t>& caps) : bytes(caps.size()) {
    for (size_t i = 0; i < caps.size(); ++i) {
      bytes[i].assign(kBuf, kUntouched);
      Slot s;
      s.ptr = bytes[i].data();
      s.hasCapacity = caps[i] != 0;
      s.capacity = caps[i];
      slots.push_back(s);
    }
  }
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<Slot> slots;
};

TEST(SscanfEntryPaths, OwnStringAgreesWithAMemorySource) {
  std::mt19937 rng(20261225);
  auto below = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 60000; ++round) {
    std::string fmt;
    std::vector<uint32_t> caps;  // one per destination; 0: no capacity
    const size_t elements = 1 + below(5);
    for (size_t k = 0; k < elements; ++k) {
      const Element& e = Elements()[below(Elements().size())];
      if (e.stores && caps.size() == static_cast<size_t>(kMaxSlots) - 1) continue;
      fmt += e.text;
      if (e.stores) caps.push_back(e.capacity ? static_cast<uint32_t>(1 + below(kBuf - 1)) : 0);
    }
    std::string input;
    const size_t pieces = below(7);
    for (size_t k = 0; k < pieces; ++k) input += Pieces()[below(Pieces().size())];
    if (input.empty()) input = "1";  // an empty string is rejected before any engine runs
    SCOPED_TRACE("format \"" + fmt + "\" input \"" + input + "\"");
    Destinations own(caps);
    Destinations source(caps);
    const int r1 = NarrowCall(input.c_str(), fmt.c_str(), own.slots);
    const int r2 = CallWith<char>(SourceScan{}, input.c_str(), fmt.c_str(), source.slots, 0);
    ASSERT_EQ(r2 < 0 ? -1 : r2, r1);
    for (size_t i = 0; i < caps.size(); ++i) ASSERT_EQ(source.bytes[i], own.bytes[i]) << "destination " << i;
  }
}

}  // namespace

// The length limit at its edge, tested where the entry point meets it: before the
// first value is stored (nothing is stored), when nothing was stored at all, and on a
// string measured first. The string is "12" and blanks: the limit plus one character.
// ThreadSanitizer has nothing to find in this one thread's scans; the shadow of their
// 2 GiB text took it 10 GiB and 90 s. It looks away for this test alone.
#if defined(__SANITIZE_THREAD__)
#define SCAN_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SCAN_TEST_UNDER_TSAN 1
#endif
#endif
#if defined(SCAN_TEST_UNDER_TSAN)
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
struct IgnoredByThreadSanitizer {
  IgnoredByThreadSanitizer() { __tsan_ignore_thread_begin(); }
  ~IgnoredByThreadSanitizer() { __tsan_ignore_thread_end(); }
  IgnoredByThreadSanitizer(const IgnoredByThreadSanitizer&) = delete;
  IgnoredByThreadSanitizer& operator=(const IgnoredByThreadSanitizer&) = delete;
};
#else
struct IgnoredByThreadSanitizer {};
#endif

TEST(SscanfEntryPaths, LengthLimitAtItsEdge) {
  [[maybe_unused]] const IgnoredByThreadSanitizer ignored;
  const size_t len = BOUNDED_MAX_DEST_LEN + 1;
  std::vector<char> text(len + 1, ' ');
  text[0] = '1';
  text[1] = '2';
  text[len] = 0;
  const char* const tooLong = text.data();
  const char* const atLimit = text.data() + 1;  // "2" and blanks: exactly the limit
  int a = 5;
  int b = 6;
  EXPECT_EQ(-1, sscanf_s(tooLong, "%d %d", &a, &b));
  EXPECT_EQ(5, a);
  EXPECT_EQ(-1, sscanf_s(tooLong, "x%d", &a));
  EXPECT_EQ(5, a);
  char s[8] = "zzzzzzz";
  EXPECT_EQ(-1, sscanf_s(tooLong, "%s", s, 8u));
  EXPECT_EQ(0, s[0]);
  EXPECT_EQ(-1, sscanf_s(tooLong, "%d%s", &a, s, 8u));
  EXPECT_EQ(5, a);
  // At the limit the scan runs: the first value is stored, the blanks run to the end.
  EXPECT_EQ(1, sscanf_s(atLimit, "%d %d", &a, &b));
  EXPECT_EQ(2, a);
  EXPECT_EQ(6, b);
  // The blanks first and the number last: the first value's read meets the terminator,
  // which does not make the string short enough.
  text[0] = ' ';
  text[1] = ' ';
  text[len - 1] = '7';
  a = 5;
  EXPECT_EQ(-1, sscanf_s(tooLong, "%d", &a));
  EXPECT_EQ(5, a);
  EXPECT_EQ(-1, sscanf_s(tooLong, " %x", &a));
  EXPECT_EQ(5, a);
  EXPECT_EQ(1, sscanf_s(atLimit, "%d", &a));
  EXPECT_EQ(7, a);
}
