// Stores random OTP images in a module object and runs every decoder over them
// through the ISensorSpec interface. Records and buffers are heap blocks of exactly
// their size, so the sanitizers see any access past them.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "hal/otp_image.h"
#include "hal/sensor_interface.h"
#include "logging/hilog_log.h"
#include "module/k418qmz_specification.h"
#include "tests/support/hilog_capture.h"

namespace {

using HalCamera::ISensorSpec;

// Everything but the image, drawn first (FuzzedDataProvider takes integers from the
// end of the input and the image from its front).
struct Params {
  bool storeFirst;
  bool tile;
  uint8_t useCase;
  int sensorIndex;
  int otpType;
  int vcmIndex;
  int miscType;
  int fuseLength;
  int rawLength;

  explicit Params(FuzzedDataProvider& in)
      : storeFirst(in.ConsumeBool()),
        tile(in.ConsumeBool()),
        useCase(in.ConsumeIntegral<uint8_t>()),
        sensorIndex(in.ConsumeIntegral<int>()),
        otpType(in.ConsumeIntegral<int>()),
        vcmIndex(in.ConsumeIntegral<int>()),
        miscType(in.ConsumeIntegralInRange<int>(-1, 2)),
        fuseLength(in.ConsumeIntegralInRange<int>(-64, 512)),
        rawLength(in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 0xE001) : in.ConsumeIntegral<int>()) {}
};

template <typename Record>
std::unique_ptr<Record> Blank() {
  return std::unique_ptr<Record>(new Record());
}

// An exactly sized caller buffer whose bytes come from the image.
std::vector<uint8_t> CallerBuffer(const std::vector<uint8_t>& image, size_t length) {
  std::vector<uint8_t> bytes(image.begin(), image.begin() + static_cast<ptrdiff_t>(length));
  bytes.shrink_to_fit();
  return bytes;
}

void RunDecoders(ISensorSpec& spec, const Params& p) {
  auto sn = Blank<HalCamera::_CameraSn>();
  (void)spec.GetSN(sn.get());
  (void)spec.GetVaSN(sn.get());

  (void)spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, Blank<HalCamera::ModuleIdOtp>().get());
  (void)spec.GetOtpInfo(HalCamera::SENSOR_OTP_VA_CALIB, Blank<HalCamera::VaCalibOtp>().get());
  (void)spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, Blank<HalCamera::ois_otp_t>().get());
  (void)spec.GetOtpInfo(HalCamera::SENSOR_OTP_AF_CALIB, Blank<HalCamera::AFCalibrationOTPData>().get());
  // Any other type: a block big enough for the largest record a handled type fills.
  const auto type = static_cast<HalCamera::sensor_otp_e>(p.otpType);
  std::unique_ptr<uint8_t[]> any(new uint8_t[sizeof(HalCamera::ois_otp_t)]());
  (void)spec.GetOtpInfo(type, any.get());
  (void)spec.GetOtpInfo(type, nullptr);

  (void)spec.GetVcmOtpInfo(Blank<HalCamera::vla_af_otp>().get(), p.vcmIndex);
  (void)spec.GetVcmOtpInfo(nullptr, 0);
  (void)spec.GetOtpMiscInfo(static_cast<HalCamera::sensor_otp_misc_e>(p.miscType),
                            Blank<HalCamera::misc_otp_t>().get());
  (void)spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, nullptr);

  for (int i = 0; i < 3; ++i) {
    (void)spec.GetOTPTestResult();
  }
  (void)spec.GetE2promStatus();
  (void)spec.OemOtpSupport();

  HalCamera::_OtpDebugInfo debug{};
  (void)spec.GetOtpDebugInfo(debug);
  std::unique_ptr<uint8_t[]> out(new uint8_t[HalCamera::kOtpImageSize]);
  (void)spec.GetOTP(out.get());
  auto fuseId = Blank<camerafuseid_t>();
  (void)spec.GetFuseidData(out.get(), *fuseId);
}

void RunWriters(ISensorSpec& spec, const Params& p, const std::vector<uint8_t>& image) {
  // Buffers as long as the length claims; longer claims fail before reading.
  std::vector<uint8_t> fuse = CallerBuffer(image, p.fuseLength > 0 ? static_cast<size_t>(p.fuseLength) : 0);
  (void)spec.SaveOtpFuseid(fuse.empty() ? nullptr : fuse.data(), p.fuseLength);

  const size_t rawSize = p.rawLength > 0 ? (p.rawLength > 0xE000 ? 0xE000 : static_cast<size_t>(p.rawLength)) : 1;
  std::vector<uint8_t> raw = CallerBuffer(image, rawSize);
  (void)spec.SaveOtpRawInfo(raw.data(), p.rawLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gHalLogLevel = 5;  // every message, the two gate-5 ones included
  testsupport::ClearLogs();
  FuzzedDataProvider in(data, size);
  const Params p(in);

  // The rest is the image, cropped to the record size and padded with zeros, or
  // repeated so that short inputs still reach the fields far into the image.
  std::vector<uint8_t> image = in.ConsumeBytes<uint8_t>(HalCamera::kOtpImageSize);
  const size_t given = image.size();
  image.resize(HalCamera::kOtpImageSize);
  image.shrink_to_fit();
  if (p.tile && given > 0) {
    for (size_t i = given; i < image.size(); ++i) {
      image[i] = image[i % given];
    }
  }

  // A fresh object each run, so the checksum cache and first-failure flag start over.
  auto module = std::make_unique<HalCamera::K418QMZSpec>();
  ISensorSpec& spec = *module;
  spec.SetOtpUseCaseType(p.useCase);
  spec.SetSensorIndex(p.sensorIndex);
  if (!p.storeFirst) {
    RunDecoders(spec, p);  // before any image
  }
  (void)spec.SetOTP(image.data());
  RunDecoders(spec, p);
  (void)spec.GetFuseidData(image.data(), *Blank<camerafuseid_t>());
  RunWriters(spec, p, image);
  RunDecoders(spec, p);
  testsupport::ClearLogs();
  return 0;
}
