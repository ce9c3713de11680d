// A stand-in plug-in for the inspector's tests: it answers like the neutral defaults,
// but misbehaves in GetOTPTestResult by the image's first byte, so the tests can show
// that one bad image ends only its own inspection: 0xCC aborts, 0xC7 exits with
// status 7, 0xCE hangs, and 0xCF prints to its stdout (as a chatty plug-in might).
// Built again with CRASHING_PLUGIN_FAULT, it does not survive its own loading:
// 1 aborts in its constructor, 2 gets SIGSEGV in GetSpec, 3 calls exit(3) in GetParam;
// or it never gets to the end of it: 4 hangs in its constructor, 5 in GetSpec.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "framework/sensor_specification_base.h"
#include "hal/plugin.h"
#include "module/k418qmz_param.h"

#ifndef CRASHING_PLUGIN_FAULT
#define CRASHING_PLUGIN_FAULT 0
#endif

extern "C" __attribute__((visibility("default"))) int gHalLogLevel;
int gHalLogLevel = 4;

namespace {

class CrashingSpec : public HalCamera::SensorSpecificationBase {
 public:
  using SensorSpecificationBase::SetOTP;
  int SetOTP(const void* otp) override {
    firstByte_ = *static_cast<const unsigned char*>(otp);
    return 0;
  }
  using SensorSpecificationBase::GetOTPTestResult;
  int GetOTPTestResult() override {
    if (firstByte_ == 0xCC) {
      abort();
    }
    if (firstByte_ == 0xC7) {
      exit(7);
    }
    if (firstByte_ == 0xCE) {
      for (;;) pause();
    }
    if (firstByte_ == 0xCF) {
      printf("checksum, \"as I see it\": fine\nsecond line\n");
    }
    return 0;
  }
  int GetOtpDebugInfo(HalCamera::_OtpDebugInfo&) override { return -1; }
  uint32_t GetOTPLength() override { return 0; }
  uint32_t GetOTPLength(unsigned int) override { return 0; }
  uint8_t GetSensorType() override { return 255; }
  void GetOtpValue(std::vector<char>& value, const std::string&) override { value.clear(); }
  void GetOtpValue(std::vector<unsigned char>& value, const std::string&) override { value.clear(); }
  int GetTime(char*, int) override { return -1; }

 private:
  unsigned char firstByte_ = 0;
};

const std::shared_ptr<HalCamera::ISensorSpec> g_spec = std::make_shared<CrashingSpec>();
const std::shared_ptr<HalCamera::IImagingParam> g_param = std::make_shared<HalCamera::ImagingParameterBase>();

#if CRASHING_PLUGIN_FAULT == 1
__attribute__((constructor)) void AbortWhileLoading() {
  abort();
}
#elif CRASHING_PLUGIN_FAULT == 4
__attribute__((constructor)) void HangWhileLoading() {
  for (;;) pause();
}
#endif

}  // namespace

extern "C" void GetSpec(std::shared_ptr<HalCamera::ISensorSpec>& spec) {
#if CRASHING_PLUGIN_FAULT == 2
  raise(SIGSEGV);
#elif CRASHING_PLUGIN_FAULT == 5
  for (;;) pause();
#endif
  spec = g_spec;
}
extern "C" void GetParam(std::shared_ptr<HalCamera::IImagingParam>& param) {
#if CRASHING_PLUGIN_FAULT == 3
  exit(3);
#endif
  param = g_param;
}
