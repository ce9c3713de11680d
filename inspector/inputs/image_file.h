// OTP image files: a whole host record, or a raw EEPROM dump that is placed in an
// otherwise empty record with the EEPROM-present byte set.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace inspector {

enum class ImageForm { kHostRecord, kRawDump };
const char* ImageFormName(ImageForm form);  // "host-record", "raw-dump"

struct ImageInput {
  std::string label;  // the file name, or "built-in sample"
  bool builtIn = false;
  ImageForm form = ImageForm::kHostRecord;
  size_t fileSize = 0;          // bytes in the file (the dump size for a raw dump)
  std::vector<uint8_t> record;  // always the whole 0xE058-byte host record
};

// Reads `path`; on failure returns false with a one-line `error` (without the name).
// `sizeOnly`: a non-empty regular file is checked by its size and not read (`record`
// stays empty).
bool LoadImageFile(const std::string& path, ImageInput& input, std::string& error, bool sizeOnly = false);

}  // namespace inspector
