// The narrow-character copy, concatenation and tokenising functions. On x86-64 the
// copies and appends are built for the baseline and for AVX2 (lengths measured by
// 16- or 32-byte blocks, copies by the matching vector units), and each exported
// symbol is bound to the build the CPU runs when the library loads.
#include "bounded/memory/resolver.h"
#include "bounded/string/string_engine.h"
#include "bounded_api/string.h"

using namespace bounded;

namespace {

#if defined(BOUNDED_BLOCK_SCAN)
using BaselineBuild = StringBuild<Sse2Scan, block::BaselineUnits>;
using Avx2Build = StringBuild<Avx2Scan, block::Avx2Units>;
#else  // aarch64, and the sanitizer builds (bounded_length.h)
using BaselineBuild = LibraryBuild;
using Avx2Build = StringBuild<LibraryScan, block::Avx2Units>;
#endif

// The engine templates are forced inline into these functions, so Target decides the instruction
// set they are built for; it has to cover what Build uses, or the AVX2 helpers could not be
// inlined here.
#define BOUNDED_STRING_BODIES(Suffix, Target, Build)                                           \
  Target errno_t Copy##Suffix(char* dest, size_t destSize, const char* src) {                  \
    return CopyString<Build>(dest, destSize, src);                                             \
  }                                                                                            \
  Target errno_t CopyN##Suffix(char* dest, size_t destSize, const char* src, size_t count) {   \
    return CopyStringN<Build>(dest, destSize, src, count);                                     \
  }                                                                                            \
  Target errno_t Concat##Suffix(char* dest, size_t destSize, const char* src) {                \
    return ConcatString<Build>(dest, destSize, src);                                           \
  }                                                                                            \
  Target errno_t ConcatN##Suffix(char* dest, size_t destSize, const char* src, size_t count) { \
    return ConcatStringN<Build>(dest, destSize, src, count);                                   \
  }

BOUNDED_STRING_BODIES(Baseline, , BaselineBuild)
#if defined(__x86_64__)
BOUNDED_STRING_BODIES(Avx2, __attribute__((target("avx2"))), Avx2Build)
#endif

using CopyFn = errno_t (*)(char*, size_t, const char*);
using CopyNFn = errno_t (*)(char*, size_t, const char*, size_t);

}  // namespace

#if defined(__x86_64__)
// The AVX-512 slot takes the AVX2 build: 32-byte blocks already cover these lengths.
BOUNDED_RESOLVER CopyFn bounded_resolve_strcpy() {
  return Pick<CopyFn>(CopyBaseline, CopyAvx2, CopyAvx2);
}
BOUNDED_RESOLVER CopyNFn bounded_resolve_strncpy() {
  return Pick<CopyNFn>(CopyNBaseline, CopyNAvx2, CopyNAvx2);
}
BOUNDED_RESOLVER CopyFn bounded_resolve_strcat() {
  return Pick<CopyFn>(ConcatBaseline, ConcatAvx2, ConcatAvx2);
}
// CopyNFn describes ConcatN as well as CopyN, so the compiler would accept one in place of the
// other here.
BOUNDED_RESOLVER CopyNFn bounded_resolve_strncat() {
  return Pick<CopyNFn>(ConcatNBaseline, ConcatNAvx2, ConcatNAvx2);
}

// With destSize 4, "abc" is copied with its terminator; "abcd" measures 4, equal to destSize, so
// dest is emptied and BOUNDED_ERANGE_DEST_RESET returned.
BOUNDED_API errno_t strcpy_s(char* dest, size_t destSize, const char* src)
    __attribute__((ifunc("bounded_resolve_strcpy")));
// A count below destSize truncates rather than fails: destSize 4, count 3 and "abcdef" give "abc",
// while count 4 leaves no room for the terminator and empties dest. A count of 0 also empties dest
// but returns BOUNDED_EOK.
BOUNDED_API errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count)
    __attribute__((ifunc("bounded_resolve_strncpy")));
// A refused append loses the text already in dest: with destSize 8, "abcd" takes "efg" (4 + 3 <
// 8), but "efgh" makes 8 and leaves dest empty.
BOUNDED_API errno_t strcat_s(char* dest, size_t destSize, const char* src)
    __attribute__((ifunc("bounded_resolve_strcat")));
// Even with count 0 dest is measured first, and one with no terminator within destSize is refused
// and emptied.
BOUNDED_API errno_t strncat_s(char* dest, size_t destSize, const char* src, size_t count)
    __attribute__((ifunc("bounded_resolve_strncat")));
#else
BOUNDED_API errno_t strcpy_s(char* dest, size_t destSize, const char* src) {
  return CopyBaseline(dest, destSize, src);
}
BOUNDED_API errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count) {
  return CopyNBaseline(dest, destSize, src, count);
}
BOUNDED_API errno_t strcat_s(char* dest, size_t destSize, const char* src) {
  return ConcatBaseline(dest, destSize, src);
}
BOUNDED_API errno_t strncat_s(char* dest, size_t destSize, const char* src, size_t count) {
  return ConcatNBaseline(dest, destSize, src, count);
}
#endif

// The position lives only in *context, and str is cut in place. For "a,,b" and "," the first call
// returns "a"; calls with a null str then return "b" and, with *context resting on the terminator,
// null from there on.
BOUNDED_API char* strtok_s(char* str, const char* delimiters, char** context) {
  return Tokenize(str, delimiters, context);
}
