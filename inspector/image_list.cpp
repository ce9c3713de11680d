// Gathering the images of a run.
#include "inspector/image_list.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "hal/otp_image.h"

namespace inspector {
namespace {

std::string JoinPath(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool ListDirectory(const std::string& dir, std::vector<std::string>& files, std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    error = std::string("cannot read the directory: ") + strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') {
      names.emplace_back(e->d_name);
    }
  }
  const int readErrno = errno;
  closedir(d);
  if (readErrno != 0) {
    error = std::string("cannot read the directory: ") + strerror(readErrno);
    return false;
  }
  std::sort(names.begin(), names.end());  // byte order, whatever the locale
  for (const std::string& name : names) {
    const std::string path = JoinPath(dir, name);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      files.push_back(path);
    }
  }
  if (files.empty()) {
    error = "the directory holds no regular files to inspect";
    return false;
  }
  return true;
}

// A regular file of plausible size is checked by its size alone; anything else is
// read now (standard input, FIFOs and devices can be read only once). Only stat looks
// before: opening a FIFO just to look would let a writer's bytes go with that close.
bool CheckImage(const std::string& path, ImageRef& ref, std::string& error) {
  ref.path = path;
  struct stat st {};
  if (path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= HalCamera::kOtpImageSize) {
    return LoadImageFile(path, ref.input, error, /*sizeOnly=*/true);
  }
  ref.loaded = true;
  return LoadImageFile(path, ref.input, error);
}

}  // namespace

bool GatherImages(const std::vector<std::string>& paths, std::vector<ImageRef>& images,
                  void (*fail)(const std::string& message)) {
  bool ok = true;
  for (const std::string& path : paths) {
    struct stat st {};
    std::vector<std::string> files;
    if (path != "-" && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string error;
      if (!ListDirectory(path, files, error)) {
        fail(path + ": " + error);
        ok = false;
        continue;
      }
    } else {
      files.push_back(path);
    }
    for (const std::string& file : files) {
      ImageRef ref;
      std::string error;
      if (!CheckImage(file, ref, error)) {
        fail(file + ": " + error);
        ok = false;
        continue;
      }
      if (!ref.loaded) {
        ref.input = ImageInput();  // nothing but the name is kept
      }
      images.push_back(std::move(ref));
    }
  }
  return ok;
}

bool ReadFileList(const std::string& listPath, std::vector<std::string>& paths, std::string& error) {
  FILE* f = listPath == "-" ? stdin : fopen(listPath.c_str(), "r");
  if (f == nullptr) {
    error = std::string("cannot open: ") + strerror(errno);
    return false;
  }
  std::string line;
  int c;
  while ((c = getc(f)) != EOF) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (!line.empty()) {
      paths.push_back(line);
    }
    line.clear();
  }
  if (!line.empty()) {
    paths.push_back(line);
  }
  const bool readError = ferror(f) != 0;
  if (f != stdin) {
    fclose(f);
  }
  if (readError) {
    error = "cannot read the list";
    return false;
  }
  return true;
}

bool LoadImage(const ImageRef& ref, ImageInput& scratch, const ImageInput*& input, std::string& error) {
  if (ref.loaded) {
    input = &ref.input;
    return true;
  }
  if (!LoadImageFile(ref.path, scratch, error)) {
    return false;
  }
  input = &scratch;
  return true;
}

}  // namespace inspector
