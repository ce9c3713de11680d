// GetOTP recomputes the six aperture codes and then copies the whole 57432-byte image
// out; compare it with the bare copy of the same size in the same run. Logging is off
// (gHalLogLevel 0) so only the computation and the copy are measured.
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "hal/log.h"
#include "hal/otp_image.h"
#include "hal/plugin.h"
#include "hal/sensor_spec.h"

namespace {

constexpr size_t kImageSize = HalCamera::kOtpImageSize;

class QuietLog {
 public:
  QuietLog() : saved_(gHalLogLevel) { gHalLogLevel = 0; }
  ~QuietLog() { gHalLogLevel = saved_; }

 private:
  int saved_;
};

void StoreBe16(std::vector<uint8_t>& image, size_t offset, uint16_t value) {
  image[offset] = static_cast<uint8_t>(value >> 8);
  image[offset + 1] = static_cast<uint8_t>(value);
}

void BM_GetOTP(benchmark::State& state) {
  QuietLog quiet;
  std::shared_ptr<HalCamera::ISensorSpec> spec;
  GetSpec(spec);
  // Calibration words of a typical module: f/2.0 at 1000 and 1100, f/2.8 at 2000 and 2100.
  std::vector<uint8_t> image(kImageSize, 0);
  StoreBe16(image, 0x2B7F, 1000);
  StoreBe16(image, 0x2B81, 2000);
  StoreBe16(image, 0x2B87, 1100);
  StoreBe16(image, 0x2B89, 2100);
  spec->SetOTP(image.data());
  std::vector<uint8_t> out(kImageSize, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(spec->GetOTP(out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_GetOTP);

void BM_libc_memcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(size, 0x5A);
  std::vector<uint8_t> to(size, 0);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), size);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_libc_memcpy)->Arg(static_cast<int64_t>(kImageSize));

}  // namespace
