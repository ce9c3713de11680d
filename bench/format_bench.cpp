// snprintf_s and swprintf_s beside the formatters they compete with, on the same formats
// and values in the same run: the C library, stb_sprintf, {fmt} (format_to_n with a
// runtime format string and with FMT_COMPILE) and, for %.3f, std::to_chars.
// Rows are named BM_<function>/<case>; every peer of a case carries the same <case>:
//   BM_snprintf_s/<case>       ours            BM_libc_snprintf/<case>   the C library
//   BM_stb_snprintf/<case>     stb_sprintf     BM_fmt_format_to_n/<case> {fmt}, runtime format
//   BM_fmt_compile/<case>      {fmt}, FMT_COMPILE
//   BM_to_chars/<case>         std::to_chars (floating-point cases)
//   BM_swprintf_s/<case>, BM_libc_swprintf/<case>, BM_fmt_wformat_to_n/<case>  wide output
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <wchar.h>

#include <charconv>

#include "bench/stack_place.h"
#include "bounded_api/format.h"

#ifdef CAM_BENCH_HAVE_STB
#define STB_SPRINTF_IMPLEMENTATION
#include "stb_sprintf.h"
#endif
#ifdef CAM_BENCH_HAVE_FMT
#include <fmt/compile.h>
#include <fmt/format.h>
#include <fmt/xchar.h>
#endif

namespace {

constexpr size_t kSize = 512;

struct LogLine {
  int month = 12, day = 22, hour = 13, minute = 5, second = 9;
  long micros = 123456;
  int pid = 4242, tid = 4317;
  const char* text = "GetOtpInfo enter type=35";
};

// The format reaches every function as an opaque pointer, so that the compiler cannot
// turn the C library call into a string copy (which it does for a literal "%s").
template <typename CharT, typename Format>
__attribute__((noinline)) void RunPlaced(benchmark::State& state, const CharT* formatText, Format format) {
  CharT buffer[kSize];
  for (auto _ : state) {
    const CharT* f = formatText;
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(format(buffer, f));
    benchmark::ClobberMemory();
  }
}

// The buffer and the formatter's own frames lie on the stack, the one mapping placed at
// a random offset within its page: on a frame fixed within its page (stack_place.h) they
// meet the same 4K aliasing in every process. Not at the memory rows' place: with the
// frame at 0x800 the wide rows met aliasing, ours and the C library's swprintf 40 % and
// 20 % slower. Such places are single 16-byte steps (0x7c0 and 0x840 are not slow;
// 0xbc0 is, for ours); at 0xc00 no row of this file is slower than around it.
constexpr uintptr_t kFormatFramePlace = 0xc00;

template <typename CharT, typename Format>
void Run(benchmark::State& state, const CharT* formatText, Format format) {
  bench::OnPlacedFrame<kFormatFramePlace>([&] { RunPlaced(state, formatText, format); });
}

int g_number = -1234567;
unsigned g_unsigned = 3456789012u;
unsigned g_hex = 0xbeef;
long long g_long = -1234567890123456789ll;
double g_double = 3.14159265358979;
double g_large = 6.02214076e23;
const char* g_string = "camera module k418qmz";
const wchar_t* g_wide = L"camera module k418qmz";
LogLine g_line;

#define LOG_LINE_FORMAT "%02d-%02d %02d:%02d:%02d.%06ld  %d %d %s"
#define LOG_LINE_FMT "{:02}-{:02} {:02}:{:02}:{:02}.{:06}  {} {} {}"
#define LOG_LINE_ARGS                                                                                         \
  g_line.month, g_line.day, g_line.hour, g_line.minute, g_line.second, g_line.micros, g_line.pid, g_line.tid, \
      g_line.text

// One case of the narrow formatters: our name, the printf format, the {fmt} format and
// the arguments. The name of a case is the printf format (the log line: "logline").
#define PRINTF_ROWS(tag, printfFormat, ...)                                                                       \
  void BM_ours_##tag(benchmark::State& s) {                                                                       \
    Run(s, printfFormat, [](char* b, const char* f) { return snprintf_s(b, kSize, kSize - 1, f, __VA_ARGS__); }); \
  }                                                                                                               \
  void BM_libc_##tag(benchmark::State& s) {                                                                       \
    Run(s, printfFormat, [](char* b, const char* f) { return snprintf(b, kSize, f, __VA_ARGS__); });              \
  }

PRINTF_ROWS(d, "%d", g_number)
PRINTF_ROWS(u, "%u", g_unsigned)
PRINTF_ROWS(lld, "%lld", g_long)
PRINTF_ROWS(x, "%x", g_hex)
PRINTF_ROWS(x08, "%08x", g_hex)
PRINTF_ROWS(s, "%s", g_string)
PRINTF_ROWS(log, LOG_LINE_FORMAT, LOG_LINE_ARGS)
PRINTF_ROWS(f3, "%.3f", g_double)
PRINTF_ROWS(e3, "%.3e", g_large)
PRINTF_ROWS(g6, "%.6g", g_large)

void BM_ours_wide(benchmark::State& s) {
  Run(s, L"%d %ls", [](wchar_t* b, const wchar_t* f) { return swprintf_s(b, kSize, f, g_number, g_wide); });
}
void BM_libc_wide(benchmark::State& s) {
  Run(s, L"%d %ls", [](wchar_t* b, const wchar_t* f) { return swprintf(b, kSize, f, g_number, g_wide); });
}

void BM_to_chars_f3(benchmark::State& s) {
  Run(s, "", [](char* b, const char*) {
    return std::to_chars(b, b + kSize - 1, g_double, std::chars_format::fixed, 3).ptr - b;
  });
}
void BM_to_chars_e3(benchmark::State& s) {
  Run(s, "", [](char* b, const char*) {
    return std::to_chars(b, b + kSize - 1, g_large, std::chars_format::scientific, 3).ptr - b;
  });
}
void BM_to_chars_g6(benchmark::State& s) {
  Run(s, "", [](char* b, const char*) {
    return std::to_chars(b, b + kSize - 1, g_large, std::chars_format::general, 6).ptr - b;
  });
}

#ifdef CAM_BENCH_HAVE_STB
#define STB_ROW(tag, printfFormat, ...)                                                                    \
  void BM_stb_##tag(benchmark::State& s) {                                                                 \
    Run(s, printfFormat, [](char* b, const char* f) { return stbsp_snprintf(b, kSize, f, __VA_ARGS__); }); \
  }
STB_ROW(d, "%d", g_number)
STB_ROW(u, "%u", g_unsigned)
STB_ROW(lld, "%lld", g_long)
STB_ROW(x, "%x", g_hex)
STB_ROW(x08, "%08x", g_hex)
STB_ROW(s, "%s", g_string)
STB_ROW(log, LOG_LINE_FORMAT, LOG_LINE_ARGS)
STB_ROW(f3, "%.3f", g_double)
STB_ROW(e3, "%.3e", g_large)
STB_ROW(g6, "%.6g", g_large)
#endif

#ifdef CAM_BENCH_HAVE_FMT
// The runtime form parses its (opaque) format on every call; the compiled form has it
// turned into code. Both stop at the capacity and terminate the text, as snprintf does.
#define FMT_ROWS(tag, fmtFormat, ...)                                               \
  void BM_fmt_##tag(benchmark::State& s) {                                          \
    Run(s, fmtFormat, [](char* b, const char* f) {                                  \
      auto r = fmt::format_to_n(b, kSize - 1, fmt::runtime(f), __VA_ARGS__);        \
      *r.out = '\0';                                                                \
      return r.size;                                                                \
    });                                                                             \
  }                                                                                 \
  void BM_fmtc_##tag(benchmark::State& s) {                                         \
    Run(s, "", [](char* b, const char*) {                                           \
      auto r = fmt::format_to_n(b, kSize - 1, FMT_COMPILE(fmtFormat), __VA_ARGS__); \
      *r.out = '\0';                                                                \
      return r.size;                                                                \
    });                                                                             \
  }
FMT_ROWS(d, "{}", g_number)
FMT_ROWS(u, "{}", g_unsigned)
FMT_ROWS(lld, "{}", g_long)
FMT_ROWS(x, "{:x}", g_hex)
FMT_ROWS(x08, "{:08x}", g_hex)
FMT_ROWS(s, "{}", g_string)
FMT_ROWS(log, LOG_LINE_FMT, LOG_LINE_ARGS)
FMT_ROWS(f3, "{:.3f}", g_double)
FMT_ROWS(e3, "{:.3e}", g_large)
FMT_ROWS(g6, "{:.6g}", g_large)

void BM_fmt_wide(benchmark::State& s) {
  Run(s, L"{} {}", [](wchar_t* b, const wchar_t* f) {
    auto r = fmt::format_to_n(b, kSize - 1, fmt::wstring_view(f), g_number, g_wide);
    *r.out = L'\0';
    return r.size;
  });
}
void BM_fmtc_wide(benchmark::State& s) {
  Run(s, L"", [](wchar_t* b, const wchar_t*) {
    auto r = fmt::format_to_n(b, kSize - 1, FMT_COMPILE(L"{} {}"), g_number, g_wide);
    *r.out = L'\0';
    return r.size;
  });
}
#endif

}  // namespace

// Registered case by case, so that the peers of a case stand side by side in the output.
#define CASE_ROWS(tag, name)                                \
  BENCHMARK(BM_ours_##tag)->Name("BM_snprintf_s/" name);    \
  BENCHMARK(BM_libc_##tag)->Name("BM_libc_snprintf/" name); \
  STB_CASE(tag, name)                                       \
  FMT_CASE(tag, name)

#ifdef CAM_BENCH_HAVE_STB
#define STB_CASE(tag, name) BENCHMARK(BM_stb_##tag)->Name("BM_stb_snprintf/" name);
#else
#define STB_CASE(tag, name)
#endif
#ifdef CAM_BENCH_HAVE_FMT
#define FMT_CASE(tag, name)                                  \
  BENCHMARK(BM_fmt_##tag)->Name("BM_fmt_format_to_n/" name); \
  BENCHMARK(BM_fmtc_##tag)->Name("BM_fmt_compile/" name);
#else
#define FMT_CASE(tag, name)
#endif

CASE_ROWS(d, "%d")
CASE_ROWS(u, "%u")
CASE_ROWS(lld, "%lld")
CASE_ROWS(x, "%x")
CASE_ROWS(x08, "%08x")
CASE_ROWS(s, "%s")
CASE_ROWS(log, "logline")
CASE_ROWS(f3, "%.3f")
BENCHMARK(BM_to_chars_f3)->Name("BM_to_chars/%.3f");
CASE_ROWS(e3, "%.3e")
BENCHMARK(BM_to_chars_e3)->Name("BM_to_chars/%.3e");
CASE_ROWS(g6, "%.6g")
BENCHMARK(BM_to_chars_g6)->Name("BM_to_chars/%.6g");

BENCHMARK(BM_ours_wide)->Name("BM_swprintf_s/%d_%ls");
BENCHMARK(BM_libc_wide)->Name("BM_libc_swprintf/%d_%ls");
#ifdef CAM_BENCH_HAVE_FMT
BENCHMARK(BM_fmt_wide)->Name("BM_fmt_wformat_to_n/%d_%ls");
BENCHMARK(BM_fmtc_wide)->Name("BM_fmt_compile/%d_%ls");
#endif
