// GetSpec is one shared-pointer copy-assignment behind the exported factory. The host
// resolves the factory with dlsym and calls it through that pointer; the reference is
// the same assignment, compiled here, called through a pointer in the same way.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>

#include "hal/plugin.h"

namespace {

GetSpecFn ResolvedGetSpec() {
  // The plug-in is already loaded (the program links it); this finds its symbol.
  static const GetSpecFn fn = reinterpret_cast<GetSpecFn>(dlsym(RTLD_DEFAULT, "GetSpec"));
  return fn;
}

void BM_GetSpec(benchmark::State& state) {
  GetSpecFn getSpec = ResolvedGetSpec();
  if (getSpec == nullptr) {
    state.SkipWithError("GetSpec not found");
    return;
  }
  std::shared_ptr<HalCamera::ISensorSpec> handle;
  getSpec(handle);
  for (auto _ : state) {
    benchmark::DoNotOptimize(getSpec);
    getSpec(handle);
    benchmark::DoNotOptimize(handle);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GetSpec);

std::shared_ptr<HalCamera::ISensorSpec> g_source;

__attribute__((noinline)) void AssignFromSource(std::shared_ptr<HalCamera::ISensorSpec>& target) {
  target = g_source;
}

void BM_libc_shared_ptr_assign(benchmark::State& state) {
  GetSpec(g_source);
  std::shared_ptr<HalCamera::ISensorSpec> handle = g_source;
  GetSpecFn assign = AssignFromSource;
  for (auto _ : state) {
    benchmark::DoNotOptimize(assign);
    assign(handle);
    benchmark::DoNotOptimize(handle);
    benchmark::ClobberMemory();
  }
  g_source.reset();
}
BENCHMARK(BM_libc_shared_ptr_assign);

}  // namespace
