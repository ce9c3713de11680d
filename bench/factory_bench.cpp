// GetSpec is one shared-pointer copy-assignment through the exported factory; compare
// it with the same assignment done locally.
#include <benchmark/benchmark.h>

#include <memory>

#include "hal/plugin.h"

namespace {

void BM_GetSpec(benchmark::State& state) {
  std::shared_ptr<HalCamera::ISensorSpec> handle;
  GetSpec(handle);
  for (auto _ : state) {
    GetSpec(handle);
    benchmark::DoNotOptimize(handle);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GetSpec);

// A copy-assignment of the same handle value into a handle that already holds it,
// as in the GetSpec loop above; the source is an opaque global like the library's.
std::shared_ptr<HalCamera::ISensorSpec> g_source;

__attribute__((noinline)) void AssignFromSource(std::shared_ptr<HalCamera::ISensorSpec>& target) {
  target = g_source;
}

void BM_libc_shared_ptr_assign(benchmark::State& state) {
  GetSpec(g_source);
  std::shared_ptr<HalCamera::ISensorSpec> handle = g_source;
  for (auto _ : state) {
    AssignFromSource(handle);
    benchmark::DoNotOptimize(handle);
    benchmark::ClobberMemory();
  }
  g_source.reset();
}
BENCHMARK(BM_libc_shared_ptr_assign);

}  // namespace
