// sscanf_s against its peers on the same inputs. Every row is named BM_<who>/<format>,
// the format being the sscanf_s row's, so that the rows of one format pair up:
//   BM_sscanf_s        ours
//   BM_libc_sscanf     the C library's sscanf
//   BM_libc_strtol     strtol, one call per number (three for "%d %d %d")
//   BM_std_from_chars  std::from_chars, one call per number (int; double for "%f")
// The peers store the same value: the %f rows convert to double and store a float.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "bench/stack_place.h"
#include "bounded_api/scan.h"

namespace {

// Each loop runs out of line on a frame fixed within its page (stack_place.h): the
// values stored and the scanner's own frames lie on the stack, the one mapping placed
// at a random offset within its page, so without it they met 4K aliasing in some
// processes only. Whose function a loop calls is a template argument, so that the
// loop tests nothing for it.
template <bool kOurs>
__attribute__((noinline)) void ScanInt(benchmark::State& state, const char* fmt, const char* input) {
  int v = 0;
  for (auto _ : state) {
    const int r = kOurs ? sscanf_s(input, fmt, &v) : sscanf(input, fmt, &v);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(v);
  }
}

template <bool kOurs>
__attribute__((noinline)) void ScanString(benchmark::State& state) {
  char s[32];
  const char* input = "camera_module_token";
  for (auto _ : state) {
    // The same safety on both sides: ours is bounded by the capacity, sscanf by the
    // width (31 characters and the terminator).
    const int r = kOurs ? sscanf_s(input, "%s", s, static_cast<unsigned>(sizeof s)) : sscanf(input, "%31s", s);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(s);
  }
}

template <bool kOurs>
__attribute__((noinline)) void ScanThree(benchmark::State& state) {
  int a = 0, b = 0, c = 0;
  const char* input = "12 345 6789";
  for (auto _ : state) {
    const int r = kOurs ? sscanf_s(input, "%d %d %d", &a, &b, &c) : sscanf(input, "%d %d %d", &a, &b, &c);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
  }
}

template <bool kOurs>
__attribute__((noinline)) void ScanFloat(benchmark::State& state) {
  float f = 0;
  const char* input = "3.14159";
  for (auto _ : state) {
    const int r = kOurs ? sscanf_s(input, "%f", &f) : sscanf(input, "%f", &f);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(f);
  }
}

__attribute__((noinline)) void StrtolOne(benchmark::State& state, const char* input, int base) {
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(input);
    v = static_cast<int>(strtol(input, nullptr, base));
    benchmark::DoNotOptimize(v);
  }
}

__attribute__((noinline)) void StrtolThree(benchmark::State& state) {
  int a = 0, b = 0, c = 0;
  const char* input = "12 345 6789";
  for (auto _ : state) {
    benchmark::DoNotOptimize(input);
    char* end = nullptr;
    a = static_cast<int>(strtol(input, &end, 10));
    b = static_cast<int>(strtol(end, &end, 10));
    c = static_cast<int>(strtol(end, &end, 10));
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
  }
}

// from_chars takes a range: the length is measured in the loop, as sscanf_s does.
__attribute__((noinline)) void FromCharsOne(benchmark::State& state, const char* input, int base) {
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(input);
    const char* end = input + strlen(input);
    const auto r = std::from_chars(input, end, v, base);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(v);
  }
}

__attribute__((noinline)) void FromCharsThree(benchmark::State& state) {
  int a = 0, b = 0, c = 0;
  const char* input = "12 345 6789";
  for (auto _ : state) {
    benchmark::DoNotOptimize(input);
    const char* end = input + strlen(input);
    auto r = std::from_chars(input, end, a);
    r = std::from_chars(r.ptr + 1, end, b);
    r = std::from_chars(r.ptr + 1, end, c);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(c);
  }
}

__attribute__((noinline)) void FromCharsFloat(benchmark::State& state) {
  float f = 0;
  const char* input = "3.14159";
  for (auto _ : state) {
    benchmark::DoNotOptimize(input);
    const char* end = input + strlen(input);
    double v = 0;
    const auto r = std::from_chars(input, end, v);
    f = static_cast<float>(v);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(f);
  }
}

void BM_sscanf_s_d(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanInt<true>(s, "%d", "1234567"); });
}
void BM_libc_sscanf_d(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanInt<false>(s, "%d", "1234567"); });
}
void BM_sscanf_s_x(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanInt<true>(s, "%x", "7fabcd12"); });
}
void BM_libc_sscanf_x(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanInt<false>(s, "%x", "7fabcd12"); });
}
void BM_sscanf_s_s(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanString<true>(s); });
}
void BM_libc_sscanf_s(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanString<false>(s); });
}
void BM_sscanf_s_ddd(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanThree<true>(s); });
}
void BM_libc_sscanf_ddd(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanThree<false>(s); });
}
void BM_sscanf_s_f(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanFloat<true>(s); });
}
void BM_libc_sscanf_f(benchmark::State& s) {
  bench::OnPlacedFrame([&] { ScanFloat<false>(s); });
}

void BM_strtol_d(benchmark::State& s) {
  bench::OnPlacedFrame([&] { StrtolOne(s, "1234567", 10); });
}
void BM_strtol_x(benchmark::State& s) {
  bench::OnPlacedFrame([&] { StrtolOne(s, "7fabcd12", 16); });
}
void BM_strtol_ddd(benchmark::State& s) {
  bench::OnPlacedFrame([&] { StrtolThree(s); });
}
void BM_from_chars_d(benchmark::State& s) {
  bench::OnPlacedFrame([&] { FromCharsOne(s, "1234567", 10); });
}
void BM_from_chars_x(benchmark::State& s) {
  bench::OnPlacedFrame([&] { FromCharsOne(s, "7fabcd12", 16); });
}
void BM_from_chars_ddd(benchmark::State& s) {
  bench::OnPlacedFrame([&] { FromCharsThree(s); });
}
void BM_from_chars_f(benchmark::State& s) {
  bench::OnPlacedFrame([&] { FromCharsFloat(s); });
}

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
BENCHMARK(BM_strtol_d)->Name("BM_libc_strtol/%d");
BENCHMARK(BM_strtol_x)->Name("BM_libc_strtol/%x");
BENCHMARK(BM_strtol_ddd)->Name("BM_libc_strtol/%d %d %d");
BENCHMARK(BM_from_chars_d)->Name("BM_std_from_chars/%d");
BENCHMARK(BM_from_chars_x)->Name("BM_std_from_chars/%x");
BENCHMARK(BM_from_chars_ddd)->Name("BM_std_from_chars/%d %d %d");
BENCHMARK(BM_from_chars_f)->Name("BM_std_from_chars/%f");

}  // namespace
