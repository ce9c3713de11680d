// sscanf_s against the C library's sscanf on the same inputs, in pairs named
// BM_sscanf_s/<format> and BM_libc_sscanf/<format>.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include "bounded_api/scan.h"

namespace {

void ScanInt(benchmark::State& state, bool ours, const char* fmt, const char* input) {
  int v = 0;
  for (auto _ : state) {
    const int r = ours ? sscanf_s(input, fmt, &v) : sscanf(input, fmt, &v);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(v);
  }
}

void ScanString(benchmark::State& state, bool ours) {
  char s[32];
  const char* input = "camera_module_token";
  for (auto _ : state) {
    // The same safety on both sides: ours is bounded by the capacity, sscanf by the
    // width (31 characters and the terminator).
    const int r = ours ? sscanf_s(input, "%s", s, static_cast<unsigned>(sizeof s)) : sscanf(input, "%31s", s);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(s);
  }
}

void ScanThree(benchmark::State& state, bool ours) {
  int a = 0, b = 0, c = 0;
  const char* input = "12 345 6789";
  for (auto _ : state) {
    const int r = ours ? sscanf_s(input, "%d %d %d", &a, &b, &c) : sscanf(input, "%d %d %d", &a, &b, &c);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
  }
}

void ScanFloat(benchmark::State& state, bool ours) {
  float f = 0;
  const char* input = "3.14159";
  for (auto _ : state) {
    const int r = ours ? sscanf_s(input, "%f", &f) : sscanf(input, "%f", &f);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(f);
  }
}

void BM_sscanf_s_d(benchmark::State& s) { ScanInt(s, true, "%d", "1234567"); }
void BM_libc_sscanf_d(benchmark::State& s) { ScanInt(s, false, "%d", "1234567"); }
void BM_sscanf_s_x(benchmark::State& s) { ScanInt(s, true, "%x", "7fabcd12"); }
void BM_libc_sscanf_x(benchmark::State& s) { ScanInt(s, false, "%x", "7fabcd12"); }
void BM_sscanf_s_s(benchmark::State& s) { ScanString(s, true); }
void BM_libc_sscanf_s(benchmark::State& s) { ScanString(s, false); }
void BM_sscanf_s_ddd(benchmark::State& s) { ScanThree(s, true); }
void BM_libc_sscanf_ddd(benchmark::State& s) { ScanThree(s, false); }
void BM_sscanf_s_f(benchmark::State& s) { ScanFloat(s, true); }
void BM_libc_sscanf_f(benchmark::State& s) { ScanFloat(s, false); }

BENCHMARK(BM_sscanf_s_d)->Name("BM_sscanf_s/%d");
BENCHMARK(BM_libc_sscanf_d)->Name("BM_libc_sscanf/%d");
BENCHMARK(BM_sscanf_s_x)->Name("BM_sscanf_s/%x");
BENCHMARK(BM_libc_sscanf_x)->Name("BM_libc_sscanf/%x");
BENCHMARK(BM_sscanf_s_s)->Name("BM_sscanf_s/%s");
BENCHMARK(BM_libc_sscanf_s)->Name("BM_libc_sscanf/%s");
BENCHMARK(BM_sscanf_s_ddd)->Name("BM_sscanf_s/%d %d %d");
BENCHMARK(BM_libc_sscanf_ddd)->Name("BM_libc_sscanf/%d %d %d");
BENCHMARK(BM_sscanf_s_f)->Name("BM_sscanf_s/%f");
BENCHMARK(BM_libc_sscanf_f)->Name("BM_libc_sscanf/%f");

}  // namespace
