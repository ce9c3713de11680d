// snprintf_s against the C library's snprintf on the same formats and values, in the
// same run: a single integer, a string, a padded hex field and the log-line header.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include "bounded_api/format.h"

namespace {

constexpr size_t kSize = 512;

struct LogLine {
  int month = 12, day = 22, hour = 13, minute = 5, second = 9;
  long micros = 123456;
  int pid = 4242, tid = 4317;
  const char* text = "GetOtpInfo enter type=35";
};

// The format reaches both functions as an opaque pointer, so that the compiler cannot
// turn the C library call into a string copy (which it does for a literal "%s").
template <typename Format>
void Run(benchmark::State& state, const char* formatText, Format format) {
  char buffer[kSize];
  for (auto _ : state) {
    const char* f = formatText;
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(format(buffer, f));
    benchmark::ClobberMemory();
  }
}

int g_number = -1234567;
unsigned g_hex = 0xbeef;
const char* g_string = "camera module k418qmz";
LogLine g_line;

void BM_snprintf_s_d(benchmark::State& s) {
  Run(s, "%d", [](char* b, const char* f) { return snprintf_s(b, kSize, kSize - 1, f, g_number); });
}
void BM_libc_snprintf_d(benchmark::State& s) {
  Run(s, "%d", [](char* b, const char* f) { return snprintf(b, kSize, f, g_number); });
}
void BM_snprintf_s_s(benchmark::State& s) {
  Run(s, "%s", [](char* b, const char* f) { return snprintf_s(b, kSize, kSize - 1, f, g_string); });
}
void BM_libc_snprintf_s(benchmark::State& s) {
  Run(s, "%s", [](char* b, const char* f) { return snprintf(b, kSize, f, g_string); });
}
void BM_snprintf_s_x(benchmark::State& s) {
  Run(s, "%08x", [](char* b, const char* f) { return snprintf_s(b, kSize, kSize - 1, f, g_hex); });
}
void BM_libc_snprintf_x(benchmark::State& s) {
  Run(s, "%08x", [](char* b, const char* f) { return snprintf(b, kSize, f, g_hex); });
}

#define LOG_LINE_FORMAT "%02d-%02d %02d:%02d:%02d.%06ld  %d %d %s"
#define LOG_LINE_ARGS                                                                    \
  g_line.month, g_line.day, g_line.hour, g_line.minute, g_line.second, g_line.micros, \
      g_line.pid, g_line.tid, g_line.text

void BM_snprintf_s_log(benchmark::State& s) {
  Run(s, LOG_LINE_FORMAT, [](char* b, const char* f) { return snprintf_s(b, kSize, kSize - 1, f, LOG_LINE_ARGS); });
}
void BM_libc_snprintf_log(benchmark::State& s) {
  Run(s, LOG_LINE_FORMAT, [](char* b, const char* f) { return snprintf(b, kSize, f, LOG_LINE_ARGS); });
}

}  // namespace

BENCHMARK(BM_snprintf_s_d)->Name("BM_snprintf_s/%d");
BENCHMARK(BM_libc_snprintf_d)->Name("BM_libc_snprintf/%d");
BENCHMARK(BM_snprintf_s_s)->Name("BM_snprintf_s/%s");
BENCHMARK(BM_libc_snprintf_s)->Name("BM_libc_snprintf/%s");
BENCHMARK(BM_snprintf_s_x)->Name("BM_snprintf_s/%08x");
BENCHMARK(BM_libc_snprintf_x)->Name("BM_libc_snprintf/%08x");
BENCHMARK(BM_snprintf_s_log)->Name("BM_snprintf_s/logline");
BENCHMARK(BM_libc_snprintf_log)->Name("BM_libc_snprintf/logline");
