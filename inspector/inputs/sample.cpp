// The built-in sample as an input, and written to a file.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "hal/otp_image.h"
#include "inspector/inputs/sample_image.h"

namespace inspector {

// Lays a table of byte runs over a zeroed, full-size record, so positions no run covers stay 0 and
// a later run wins where two overlap. Each run must end within the record, as the copy does not
// check. The same bytes serve as an in-memory input and as a file on disk.
std::vector<uint8_t> BuildSampleImage() {
  std::vector<uint8_t> image(HalCamera::kOtpImageSize, 0);
  for (size_t i = 0; i < kSampleRunCount; ++i) {
    const SampleRun& run = kSampleRuns[i];
    std::copy(run.bytes, run.bytes + run.size, image.begin() + run.offset);
  }
  return image;
}

ImageInput SampleInput() {
  ImageInput input;
  input.label = "built-in sample";
  input.builtIn = true;
  input.form = ImageForm::kHostRecord;
  input.record = BuildSampleImage();
  input.fileSize = input.record.size();
  return input;
}

bool WriteSample(const std::string& path, std::string& error) {
  const std::vector<uint8_t> image = BuildSampleImage();
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = std::string("cannot create: ") + strerror(errno);
    return false;
  }
  const size_t written = fwrite(image.data(), 1, image.size(), f);
  // Kept before fclose, which may change errno, so a short write is reported with its own cause.
  const int writeErrno = errno;
  if (fclose(f) != 0 || written != image.size()) {
    error = std::string("cannot write: ") + strerror(written != image.size() ? writeErrno : errno);
    return false;
  }
  return true;
}

}  // namespace inspector
