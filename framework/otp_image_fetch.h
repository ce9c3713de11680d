// The image as the module class hands it out, in a private buffer: the framework's
// readers go through the virtual GetOTP, so they see whatever the module does there.
#pragma once

#include <stdint.h>

#include <memory>
#include <new>

#include "hal/otp_image.h"
#include "hal/sensor_interface.h"

namespace HalCamera {

// Null when no buffer can be had; GetOTP's result is not looked at.
inline std::unique_ptr<uint8_t[]> FetchOtpImage(ISensorSpec& sensor) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kOtpImageSize]);
  if (buffer) {
    (void)sensor.GetOTP(buffer.get());
  }
  return buffer;
}

}  // namespace HalCamera
