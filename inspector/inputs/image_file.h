// OTP image files: a whole host record, or a raw EEPROM dump that is placed in an
// otherwise empty record with the EEPROM-present byte set.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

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
// stays empty). Only "-" (standard input) and regular files are read: the file is
// opened without waiting (O_NONBLOCK) and anything else it turns out to be is refused
// (NotRegularProblem), so that no FIFO without a writer or device holds the run.
// `outOfResources` (if given) says whether the open failed for want of a descriptor or
// memory (EMFILE, ENFILE, ENOMEM): the inspector's problem, not the file's.
bool LoadImageFile(const std::string& path, ImageInput& input, std::string& error, bool sizeOnly = false,
                   bool* outOfResources = nullptr);

// Why a file of `mode` is not read as an image ("is a FIFO, not a regular file"), or
// null for a regular file. Directories have their own words where they are met.
const char* NotRegularProblem(mode_t mode);

}  // namespace inspector
