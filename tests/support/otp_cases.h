// OTP cases that must hold for the module object however it is reached: constructed
// in a unit test or handed out by GetSpec of the loaded plug-in. Each case starts from
// a fresh object and talks to it only through ISensorSpec (calls by slot), checks host
// records byte by byte at the host's offsets and every log line it causes.
#pragma once

#include <stdint.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "hal/sensor_interface.h"
#include "tests/support/otp_image_builder.h"

namespace otptest {

// What a case gets from the program that runs it.
class OtpCaseContext {
 public:
  // `logLevel` is the gHalLogLevel of the library the object comes from.
  OtpCaseContext(HalCamera::ISensorSpec& object, int* logLevel) : spec(object), logLevel_(logLevel) {}

  HalCamera::ISensorSpec& spec;

  // Stores the image and forgets the logs of storing it.
  void Store(const testsupport::OtpImageBuilder& image);
  // The image as the object holds it (read back with GetOTP, which recomputes the
  // aperture table at 0xE024), its logs forgotten.
  std::vector<uint8_t> Held();

  class LevelGuard {
   public:
    LevelGuard(int* level, int value) : level_(level), saved_(*level) { *level_ = value; }
    ~LevelGuard() { *level_ = saved_; }
    LevelGuard(const LevelGuard&) = delete;
    LevelGuard& operator=(const LevelGuard&) = delete;

   private:
    int* level_;
    int saved_;
  };
  // Sets gHalLogLevel until the guard goes.
  LevelGuard LogLevel(int value) { return LevelGuard(logLevel_, value); }

 private:
  int* logLevel_;
};

struct OtpCase {
  std::string name;  // a test name: letters, digits and '_'
  std::function<void(OtpCaseContext&)> run;
};
inline void PrintTo(const OtpCase& c, std::ostream* out) {
  *out << c.name;
}

// The runner gives each case a fresh object at log level 4 with no captured logs.
const std::vector<OtpCase>& SharedOtpCases();

}  // namespace otptest
