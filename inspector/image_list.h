// The images of a run, gathered from the arguments, directories and --files-from
// lists, each checked before anything is inspected.
#pragma once

#include <string>
#include <vector>

#include "inspector/image_file.h"

namespace inspector {

// One image to inspect. A regular file is only checked here and read again by the
// child that inspects it, so that a batch of any size costs no memory up front;
// anything else (standard input, a FIFO, a device) can be read once only and is kept.
struct ImageRef {
  std::string path;
  bool loaded = false;
  ImageInput input;  // when `loaded`
};

// Expands `paths` in order: a directory gives its regular files in name order (names
// starting with a dot are skipped, as the shell's * skips them). Every problem is
// reported through `fail` (one line per file, without the program name); returns false
// if there was any.
bool GatherImages(const std::vector<std::string>& paths, std::vector<ImageRef>& images,
                  void (*fail)(const std::string& message));

// Reads a --files-from list: one path per line ("-" reads standard input); empty lines
// are skipped.
bool ReadFileList(const std::string& listPath, std::vector<std::string>& paths, std::string& error);

// The image a child inspects: the kept bytes, or the regular file read now.
bool LoadImage(const ImageRef& ref, ImageInput& scratch, const ImageInput*& input, std::string& error);

}  // namespace inspector
