// GetOTP recomputes the six aperture codes and then copies the whole 57432-byte image
// out. Its partner in the same run is BM_libc_memcpy/57432 (memory_bench.cpp), the
// bare copy of the same size. Logging is off (gHalLogLevel 0) so only the
// computation and the copy are measured.
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "hal/otp_image.h"
#include "hal/plugin.h"
#include "hal/sensor_interface.h"
#include "logging/hilog_log.h"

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
  std::shared_ptr<HalCamera::ISensorSpec> sensor;
  GetSpec(sensor);
  // Calibration words of a typical module: f/2.0 at 1000 and 1100, f/2.8 at 2000 and 2100.
  std::vector<uint8_t> image(kImageSize, 0);
  StoreBe16(image, 0x2B7F, 1000);
  StoreBe16(image, 0x2B81, 2000);
  StoreBe16(image, 0x2B87, 1100);
  StoreBe16(image, 0x2B89, 2100);
  sensor->SetOTP(image.data());
  std::vector<uint8_t> out(kImageSize, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sensor->GetOTP(out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImageSize));
}
BENCHMARK(BM_GetOTP);

}  // namespace
