// The images of a run, gathered from the arguments, directories and name lists, each
// checked before anything is inspected.
#pragma once

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector/inputs/image_file.h"
#include "inspector/inputs/name_list.h"

namespace inspector {

// One input file. A regular file is only checked here and read again by the child that
// inspects it, so that a batch of any size costs no memory up front; standard input can
// be read once only and is kept. A FIFO, a device or a socket is unusable, unopened.
struct ImageRef {
  std::string path;
  bool loaded = false;
  ImageInput input;     // when `loaded`
  std::string problem;  // empty when usable; else why not, one line without the name
  // The problem is the inspector's, not the file's: it had no descriptor or memory left
  // to look at it (EMFILE, ENFILE, ENOMEM). The run stops; the file is no row.
  bool outOfResources = false;
};

struct GatherOptions {
  bool recursive = false;  // -r: a directory's subdirectories too, at their place in name order
  bool examine = true;     // false: the files are only named (for counting them), not checked
};

// Expands one argument, calling `each` with every input file it stands for, in order,
// usable or not; stops early (and returns false) when `each` returns false.
// - A directory gives its files in byte order of their names; names starting with a
//   dot are skipped, as the shell's * skips them. Subdirectories are expanded in the
//   same order when `recursive`, else left alone, as are, also when recursive, symbolic
//   links to directories (no loops). A FIFO, a device or a socket in it is a file with
//   a `problem` (never opened: that could block a sweep), as is an entry that cannot be
//   examined (a dangling symbolic link, a link loop, no permission).
// - A directory that cannot be read, or (the argument itself) holds nothing to inspect,
//   is one ImageRef with its own path and the `problem`.
// - Anything else is one file, checked as LoadImageFile checks it ("-" is standard input).
bool ExpandImagePath(const std::string& path, const GatherOptions& options,
                     const std::function<bool(ImageRef&&)>& each);

// One input file checked as ExpandImagePath checks it (its `examine` step).
ImageRef ExamineImage(const std::string& path);

// All of `paths` expanded, in order: every input file is one ImageRef, the unusable ones
// with their `problem`, so each can be a row of its own.
void CollectImages(const std::vector<std::string>& paths, const GatherOptions& options, std::vector<ImageRef>& images);

// As CollectImages, but keeps only the usable files: every problem is reported through
// `fail` (one line per file, "PATH: PROBLEM", without the program name); returns false
// if there was any.
bool GatherImages(const std::vector<std::string>& paths, std::vector<ImageRef>& images,
                  void (*fail)(const std::string& message), const GatherOptions& options = {});

// The image a child inspects: the kept bytes, or the regular file read now.
// `outOfResources` (if given): as ImageRef's.
bool LoadImage(const ImageRef& ref, ImageInput& scratch, const ImageInput*& input, std::string& error,
               bool* outOfResources = nullptr);

}  // namespace inspector
