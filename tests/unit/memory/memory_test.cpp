// Argument cases of the memory functions against the expected code and the exact
// bytes of an arena around the destination afterwards.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <string>

#include "bounded_api/memory.h"

namespace {

// Stands for a null pointer in the offset columns of the tables. At() turns it into nullptr, so a
// real offset must be 0 or more.
constexpr int kNull = -1;
constexpr size_t kArena = 128;
constexpr size_t kMax = 0x7fffffff;
// The largest count of 4-byte wide characters whose size in bytes stays within kMax: 0x1fffffff *
// 4 is 0x7ffffffc, while one character more gives 0x80000000.
constexpr size_t kWideMax = 0x1fffffff;

// Selects how a test prepares its expected arena before the call. kZeroed and kFilledAll make the
// test itself write destSize cells, so a row that uses them needs a real dest and a destSize that
// fits in the arena from there.
enum class After {
  kUntouched,    // arena exactly as before
  kCopied,       // count bytes (wide: characters) from src to dest, as memmove would leave them
  kZeroed,       // destSize bytes (wide: characters) of dest are zero
  kFilledCount,  // count bytes of dest hold the fill byte
  kFilledAll,    // destSize bytes of dest hold the fill byte
};

struct Outcome {
  int code;
  After after;
};

constexpr Outcome kOk{0, After::kCopied};
constexpr Outcome kNothing{0, After::kUntouched};
// 34 and 22 are ERANGE and EINVAL on Linux. The outcomes that also overwrite dest carry the same
// codes with 128 added: 34 + 128 is 162 and 22 + 128 is 150.
constexpr Outcome kRange{34, After::kUntouched};
constexpr Outcome kInval{22, After::kUntouched};
constexpr Outcome kInvalReset{150, After::kZeroed};
constexpr Outcome kRangeReset{162, After::kZeroed};
constexpr Outcome kOverlapReset{182, After::kZeroed};

template <typename T>
struct Arena {
  std::array<T, kArena> cells;
  Arena() {
    for (size_t i = 0; i < kArena; ++i) {
      // The step of 7 is odd, so the 128 values stay distinct even when cut to a byte, and none of
      // them is zero there. A cell that was moved, cleared or overwritten by its neighbour
      // therefore shows up in the comparison.
      cells[i] = static_cast<T>(0x11 + 7 * i);
    }
  }
  // The offset is not checked against kArena. The tables keep the cells that are really accessed
  // inside the arena, even where destSize claims far more.
  T* At(int offset) { return offset == kNull ? nullptr : cells.data() + offset; }
};

template <typename T>
std::string Describe(const Arena<T>& actual, const Arena<T>& expected) {
  for (size_t i = 0; i < kArena; ++i) {
    if (actual.cells[i] != expected.cells[i]) {
      // The casts to long print the cells as numbers, for bytes and wide characters alike.
      return "first difference at cell " + std::to_string(i) + ": got " +
             std::to_string(static_cast<long>(actual.cells[i])) + ", want " +
             std::to_string(static_cast<long>(expected.cells[i]));
    }
  }
  return "equal";
}

// ---- memcpy_s, memcpy_sOptAsm, memcpy_sOptTc, memmove_s ----------------------

struct CopyCase {
  const char* what;
  int dest;  // arena offset or kNull
  size_t destSize;
  int src;  // arena offset or kNull
  size_t count;
  // The three outcome columns exist because the functions disagree on some rows: memcpy_sOptTc on
  // a destSize above the limit, memmove_s on overlapping blocks.
  Outcome copy;  // memcpy_s and memcpy_sOptAsm
  Outcome tc;    // memcpy_sOptTc
  Outcome move;  // memmove_s
};

// Rows with two things wrong pin the order of the checks. A destSize of 0 gives 34 even with a
// null dest, a null src gives 150 even when count exceeds destSize, and a count above destSize
// gives 162 even when the blocks overlap. Overlap is judged by count, not destSize: dest 4, src 0,
// count 5 share cell 4, while dest 5 shares none. Above the limit memcpy_sOptTc copies only if
// nothing else is wrong; a zero count, a null src or an overlap still gives 34.
const CopyCase kCopyCases[] = {
    {"plain copy", 0, 10, 64, 5, kOk, kOk, kOk},
    {"count equals destSize", 0, 10, 64, 10, kOk, kOk, kOk},
    {"count 0 writes nothing", 0, 10, 64, 0, kNothing, kNothing, kNothing},
    {"destSize 0", 0, 0, 64, 0, kRange, kRange, kRange},
    {"destSize 0 with a count", 0, 0, 64, 1, kRange, kRange, kRange},
    {"destSize 0 before null dest", kNull, 0, 64, 1, kRange, kRange, kRange},
    {"destSize at the limit", 0, kMax, 64, 1, kOk, kOk, kOk},
    {"destSize one above the limit", 0, kMax + 1, 64, 1, kRange, kOk, kRange},
    {"destSize far above the limit", 0, SIZE_MAX, 64, 3, kRange, kOk, kRange},
    {"above the limit with count 0", 0, kMax + 1, 64, 0, kRange, kRange, kRange},
    {"above the limit with null src", 0, kMax + 1, kNull, 1, kRange, kRange, kRange},
    {"above the limit and overlapping", 1, kMax + 1, 0, 5, kRange, kRange, kRange},
    {"null dest", kNull, 10, 64, 5, kInval, kInval, kInval},
    {"null dest and src", kNull, 10, kNull, 5, kInval, kInval, kInval},
    {"null src", 0, 10, kNull, 5, kInvalReset, kInvalReset, kInvalReset},
    {"null src before count check", 0, 4, kNull, 5, kInvalReset, kInvalReset, kInvalReset},
    {"null src with count 0", 0, 10, kNull, 0, kInvalReset, kInvalReset, kInvalReset},
    {"count above destSize", 0, 4, 64, 5, kRangeReset, kRangeReset, kRangeReset},
    {"count above destSize and overlapping", 1, 4, 0, 5, kRangeReset, kRangeReset, kRangeReset},
    {"count above destSize, same address", 0, 4, 0, 5, kRangeReset, kRangeReset, kRangeReset},
    {"src just below dest", 1, 10, 0, 5, kOverlapReset, kOverlapReset, kOk},
    {"dest just below src", 0, 10, 1, 5, kOverlapReset, kOverlapReset, kOk},
    {"src overlaps dest by one byte", 4, 10, 0, 5, kOverlapReset, kOverlapReset, kOk},
    {"dest overlaps src by one byte", 0, 10, 4, 5, kOverlapReset, kOverlapReset, kOk},
    {"src ends where dest starts", 5, 10, 0, 5, kOk, kOk, kOk},
    {"dest ends where src starts", 0, 10, 5, 5, kOk, kOk, kOk},
    {"same address", 0, 10, 0, 5, kNothing, kNothing, kNothing},
    {"destSize reaches into src, count does not", 0, 20, 10, 10, kOk, kOk, kOk},
};

TEST(MemoryCopy, CasesGiveCodeAndBytes) {
  struct Function {
    const char* name;
    errno_t (*fn)(void*, size_t, const void*, size_t);
    // Pointer to the table column that holds for this function, so that one loop serves all four.
    Outcome CopyCase::*outcome;
  };
  const Function functions[] = {
      {"memcpy_s", memcpy_s, &CopyCase::copy},
      {"memcpy_sOptAsm", memcpy_sOptAsm, &CopyCase::copy},
      {"memcpy_sOptTc", memcpy_sOptTc, &CopyCase::tc},
      {"memmove_s", memmove_s, &CopyCase::move},
  };
  for (const Function& f : functions) {
    for (const CopyCase& c : kCopyCases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.what);
      const Outcome want = c.*f.outcome;
      // Both arenas start with the same pattern and are new for each row. Comparing them whole
      // also catches a write before dest, past its end or into src.
      Arena<unsigned char> arena;
      Arena<unsigned char> expected;
      switch (want.after) {
        // It has to be memmove, because memmove_s rows with kOk overlap, such as dest 1, src 0,
        // count 5.
        case After::kCopied: memmove(expected.At(c.dest), expected.At(c.src), c.count); break;
        case After::kZeroed: memset(expected.At(c.dest), 0, c.destSize); break;
        // Rows with a null dest end here, since they all expect an untouched arena, so neither
        // memmove nor memset is handed the null pointer.
        default: break;
      }
      EXPECT_EQ(f.fn(arena.At(c.dest), c.destSize, arena.At(c.src), c.count), want.code);
      EXPECT_EQ(arena.cells, expected.cells) << Describe(arena, expected);
    }
  }
}

// Two valid blocks whose addresses have no set bit in common (0x10000 and 0x20000,
// mapped for the test): a quick test for null pointers that ANDs the two addresses
// takes them for a null one, and the call must still copy, not only answer 0.
TEST(MemoryCopy, BlocksWithDisjointAddressBitsAreCopied) {
  auto* const dest = static_cast<unsigned char*>(reinterpret_cast<void*>(uintptr_t{0x20000}));
  auto* const src = static_cast<unsigned char*>(reinterpret_cast<void*>(uintptr_t{0x10000}));
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* const mappedDest =
      mmap(dest, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  void* const mappedSrc =
      mmap(src, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  // MAP_FIXED_NOREPLACE refuses a range already in use, but a kernel that doesn't know the flag
  // takes the address as a hint and may map elsewhere. Hence the comparison with the requested
  // address, not just with MAP_FAILED.
  if (mappedDest != dest || mappedSrc != src) {
    // GTEST_SKIP returns from the test, so whatever was mapped, even at another address, has to be
    // released first.
    if (mappedDest != MAP_FAILED) munmap(mappedDest, page);
    if (mappedSrc != MAP_FAILED) munmap(mappedSrc, page);
    GTEST_SKIP() << "cannot map pages at 0x10000 and 0x20000";
  }
  struct Function {
    const char* name;
    errno_t (*fn)(void*, size_t, const void*, size_t);
  };
  const Function functions[] = {
      {"memcpy_s", memcpy_s},
      {"memcpy_sOptAsm", memcpy_sOptAsm},
      {"memcpy_sOptTc", memcpy_sOptTc},
      {"memmove_s", memmove_s},
  };
  for (const Function& f : functions) {
    // The counts stay below the page size, so dest[count] further down is still mapped.
    for (size_t count : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
      SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(count) + " bytes");
      for (size_t i = 0; i < page; ++i) {
        // Refilled for each count, as the previous call left its bytes in dest. src[0] is 1 and
        // dest starts as zeros, so a call that returns 0 without copying fails even for one byte.
        src[i] = static_cast<unsigned char>(i * 13 + 1);
        dest[i] = 0;
      }
      EXPECT_EQ(f.fn(dest, page, src, count), 0);
      EXPECT_EQ(memcmp(dest, src, count), 0);
      EXPECT_EQ(dest[count], 0);
    }
  }
  munmap(dest, page);
  munmap(src, page);
}

// memmove_s moves short blocks itself and longer ones with memmove: every size on
// both sides of that border, overlapping in either direction or apart.
TEST(MemoryMove, EverySizeAndShiftMatchesMemmove) {
  // Equal to the largest shift, so the moved block never leaves the buffer: at shift -96 dest
  // starts at index 0, at shift 96 with 300 bytes it ends at 492, the buffer's size.
  constexpr size_t kBase = 96;
  constexpr size_t kLongest = 300;
  static unsigned char buffer[kBase + kLongest + kBase];
  static unsigned char expected[sizeof buffer];
  for (size_t count = 1; count <= kLongest; ++count) {
    // Blocks overlap when the shift is smaller than count in magnitude: with shift 7, 8 bytes
    // share one byte and 7 bytes only touch.
    for (int shift : {-96, -65, -33, -17, -8, -3, -1, 1, 2, 7, 16, 31, 64, 96}) {
      for (size_t i = 0; i < sizeof buffer; ++i) buffer[i] = expected[i] = static_cast<unsigned char>(i * 29 + 3);
      unsigned char* src = buffer + kBase;
      unsigned char* dest = src + shift;
      memmove(expected + kBase + shift, expected + kBase, count);
      // destSize equals count, the tightest size that is accepted. ASSERT ends the test at the
      // first mismatch instead of reporting thousands of combinations.
      ASSERT_EQ(memmove_s(dest, count, src, count), 0) << "count " << count << " shift " << shift;
      ASSERT_EQ(memcmp(buffer, expected, sizeof buffer), 0) << "count " << count << " shift " << shift;
    }
  }
}

// ---- memset_s, memset_sOptAsm, memset_sOptTc --------------------------------

struct FillCase {
  const char* what;
  int dest;
  size_t destSize;
  int fill;
  size_t count;
  Outcome plain;  // memset_s and memset_sOptAsm
  Outcome tc;     // memset_sOptTc
};

constexpr Outcome kFilled{0, After::kFilledCount};
// The same code as kRangeReset, but dest is left holding the fill value, not zeros.
constexpr Outcome kFilledAllRange{162, After::kFilledAll};

// With count 0 and destSize 0 the result is 0, unless dest is null, which gives 34. A null dest is
// reported before a count above destSize. For count 8 and destSize 4, four bytes are filled and
// the code is 162. Above the limit memset_sOptTc still fills, or returns 0 for count 0, where the
// other two give 34.
const FillCase kFillCases[] = {
    {"plain fill", 0, 10, 'x', 5, kFilled, kFilled},
    {"fill the whole destination", 0, 10, 'x', 10, kFilled, kFilled},
    {"count 0", 0, 10, 'x', 0, kNothing, kNothing},
    {"destSize 0 and count 0", 0, 0, 'x', 0, kNothing, kNothing},
    {"destSize 0 and count 0, null dest", kNull, 0, 'x', 0, kRange, kRange},
    {"destSize 0 with a count", 0, 0, 'x', 1, kRange, kRange},
    {"destSize at the limit", 0, kMax, 'x', 5, kFilled, kFilled},
    {"destSize one above the limit", 0, kMax + 1, 'x', 5, kRange, kFilled},
    {"above the limit with count 0", 0, kMax + 1, 'x', 0, kRange, kNothing},
    {"above the limit, null dest", kNull, kMax + 1, 'x', 5, kRange, kRange},
    {"null dest", kNull, 10, 'x', 5, kInval, kInval},
    {"null dest, count above destSize", kNull, 4, 'x', 8, kInval, kInval},
    {"count above destSize fills with the value", 0, 4, 'x', 8, kFilledAllRange, kFilledAllRange},
    {"count above destSize, fill 0", 0, 4, 0, 8, kFilledAllRange, kFilledAllRange},
    {"low byte of the fill", 0, 10, 0x1234, 6, kFilled, kFilled},
    {"fill -1", 0, 16, -1, 16, kFilled, kFilled},
    {"fill 255", 0, 16, 255, 16, kFilled, kFilled},
    {"fill 256 stores zero", 0, 16, 256, 16, kFilled, kFilled},
    {"unaligned dest", 3, 16, 0, 13, kFilled, kFilled},
};

TEST(MemoryFill, CasesGiveCodeAndBytes) {
  struct Function {
    const char* name;
    errno_t (*fn)(void*, size_t, int, size_t);
    Outcome FillCase::*outcome;
  };
  const Function functions[] = {
      {"memset_s", memset_s, &FillCase::plain},
      {"memset_sOptAsm", memset_sOptAsm, &FillCase::plain},
      {"memset_sOptTc", memset_sOptTc, &FillCase::tc},
  };
  for (const Function& f : functions) {
    for (const FillCase& c : kFillCases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.what);
      const Outcome want = c.*f.outcome;
      Arena<unsigned char> arena;
      Arena<unsigned char> expected;
      // Only the low byte counts: 0x1234 stores 0x34, -1 stores 0xff and 256 stores 0. The
      // function under test gets the full int and has to cut it itself.
      const auto byte = static_cast<unsigned char>(c.fill);
      if (want.after == After::kFilledCount) {
        memset(expected.At(c.dest), byte, c.count);
      } else if (want.after == After::kFilledAll) {
        memset(expected.At(c.dest), byte, c.destSize);
      }
      EXPECT_EQ(f.fn(arena.At(c.dest), c.destSize, c.fill, c.count), want.code);
      EXPECT_EQ(arena.cells, expected.cells) << Describe(arena, expected);
    }
  }
}

// ---- wmemcpy_s, wmemmove_s: sizes in wide characters ----------------------------

struct WideCase {
  const char* what;
  int dest;  // arena offset in wide characters
  size_t destSize;
  int src;
  size_t count;
  Outcome copy;
  Outcome move;
};

// Here count is checked against destSize before the pointers, unlike in the byte functions: count
// 8 with destSize 4 gives 34 for a null dest, and 162 with dest zeroed for a null src.
const WideCase kWideCases[] = {
    {"plain copy", 0, 4, 64, 2, kOk, kOk},
    {"count equals destSize", 0, 4, 64, 4, kOk, kOk},
    {"count 0", 0, 4, 64, 0, kNothing, kNothing},
    {"destSize 0", 0, 0, 64, 0, kRange, kRange},
    {"destSize at the wide limit", 0, kWideMax, 64, 1, kOk, kOk},
    {"destSize one above the wide limit", 0, kWideMax + 1, 64, 1, kRange, kRange},
    {"count above destSize, null dest", kNull, 4, 64, 8, kRange, kRange},
    {"null dest", kNull, 4, 64, 2, kInval, kInval},
    {"count above destSize zeroes destSize characters", 0, 4, 64, 8, kRangeReset, kRangeReset},
    {"count above destSize, null src", 0, 4, kNull, 8, kRangeReset, kRangeReset},
    {"null src", 0, 4, kNull, 2, kInvalReset, kInvalReset},
    {"overlap by one character", 3, 4, 0, 4, kOverlapReset, kOk},
    {"dest below src, overlapping", 0, 4, 1, 4, kOverlapReset, kOk},
    {"src ends where dest starts", 4, 4, 0, 4, kOk, kOk},
    {"same address", 0, 4, 0, 4, kNothing, kNothing},
};

TEST(MemoryWide, CasesGiveCodeAndCharacters) {
  struct Function {
    const char* name;
    errno_t (*fn)(wchar_t*, size_t, const wchar_t*, size_t);
    Outcome WideCase::*outcome;
  };
  const Function functions[] = {
      {"wmemcpy_s", wmemcpy_s, &WideCase::copy},
      {"wmemmove_s", wmemmove_s, &WideCase::move},
  };
  for (const Function& f : functions) {
    for (const WideCase& c : kWideCases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.what);
      const Outcome want = c.*f.outcome;
      Arena<wchar_t> arena;
      Arena<wchar_t> expected;
      if (want.after == After::kCopied) {
        wmemmove(expected.At(c.dest), expected.At(c.src), c.count);
      } else if (want.after == After::kZeroed) {
        // wmemset counts characters, so a destSize of 4 clears four cells. A function that took it
        // for bytes would leave some of them standing.
        wmemset(expected.At(c.dest), 0, c.destSize);
      }
      EXPECT_EQ(f.fn(arena.At(c.dest), c.destSize, arena.At(c.src), c.count), want.code);
      EXPECT_EQ(arena.cells, expected.cells) << Describe(arena, expected);
    }
  }
}

TEST(MemoryVersion, TextAndNumber) {
  const char* text = GetVlBrolicVersion(nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "1.1.16");
  unsigned short number = 0;
  // EXPECT_EQ on two char pointers compares the addresses; the characters were compared by
  // EXPECT_STREQ above.
  EXPECT_EQ(GetVlBrolicVersion(&number), text);  // the same static text every time
  EXPECT_EQ(number, 0x510);
}

}  // namespace
