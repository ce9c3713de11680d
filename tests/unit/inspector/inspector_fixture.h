// Inspections built by hand, as the plug-in would fill them, for the schema's tests.
#pragma once

#include <string.h>

#include <string>

#include "inspector/host/inspection.h"
#include "inspector/schema/record.h"

namespace inspector::test {

// A module as the built-in sample decodes, with every record entry there.
inline Inspection FullInspection(const ImageInput& input) {
  Inspection in;
  in.input = &input;
  in.pluginPath = "/opt/cam.TOV.k418qmz.so";
  in.otpFlag = true;
  in.testAnswers = {-1, 4};
  in.verdict = ChecksumVerdict::kFail;
  in.moduleId = 0x4E;
  in.vendorId = 7;
  in.storedChecksum = 17919;
  in.imageSum = 17920;
  in.moduleInfo.length = 3;
  in.moduleInfo.data[0] = 0xAB;
  memcpy(in.sn.sn,
         "TOV\x7F"
         "K418",
         8);
  in.sn.snLen = 8;
  in.af.pointCount = 4;
  for (int i = 0; i < 4; ++i) {
    in.af.point[i].lensPos = static_cast<int16_t>(100 * i - 50);
    in.vaCalib.entry[i].fNumber = 1.4f + 0.7f * static_cast<float>(i);
    in.vaCalib.entry[i].codeA = static_cast<uint16_t>(1000 * i);
  }
  in.vaCalib.count = 4;
  for (size_t i = 0; i < HalCamera::kVirtualVaCount; ++i) {
    in.virtualVa[i].fNumber = 1.6f + 0.3f * static_cast<float>(i);
    in.virtualVa[i].code = static_cast<uint16_t>(350 + 5 * i);
  }
  in.sensorName = "imx,\"SUNNY\"";
  in.goldenOtpPath = "/chip_prod/etc/camera/golden_otp/K418QMZ/OTP_GOLDEN.bin";
  static const uint8_t kFlash[32] = {0x60, 0x00, 0x7D, 0x01};
  in.flashTable = kFlash;
  memcpy(in.flashTableBytes, kFlash, sizeof kFlash);
  return in;
}

// Fewer autofocus points and calibration entries than the record holds, no flash table.
inline Inspection SparseInspection(const ImageInput& input) {
  Inspection in = FullInspection(input);
  in.af.pointCount = 1;
  in.vaCalib.count = 0;
  in.flashTable = nullptr;
  in.testAnswers = {0};
  return in;
}

inline ImageInput Input(const std::string& label) {
  ImageInput input;
  input.label = label;
  input.fileSize = 57432;
  return input;
}

}  // namespace inspector::test
