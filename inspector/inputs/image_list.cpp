// Gathering the images of a run.
#include "inspector/inputs/image_list.h"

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

std::string ErrnoText(int err) {
  return strerror(err);
}

// A regular file of plausible size is checked by its size alone; anything else is
// read now (standard input, FIFOs and devices can be read only once). Only stat looks
// before: opening a FIFO just to look would let a writer's bytes go with that close.
ImageRef CheckImage(const std::string& path) {
  ImageRef ref;
  ref.path = path;
  struct stat st {};
  bool ok;
  if (path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= HalCamera::kOtpImageSize) {
    ok = LoadImageFile(path, ref.input, ref.problem, /*sizeOnly=*/true);
    ref.input = ImageInput();  // nothing but the name is kept
  } else {
    ref.loaded = true;
    ok = LoadImageFile(path, ref.input, ref.problem);
  }
  if (!ok) {
    ref.loaded = false;
    ref.input = ImageInput();
    if (ref.problem.empty()) {
      ref.problem = "unusable";
    }
  }
  return ref;
}

ImageRef Examined(const std::string& path, const GatherOptions& options) {
  if (options.examine) {
    return CheckImage(path);
  }
  ImageRef ref;
  ref.path = path;
  return ref;
}

ImageRef Unusable(const std::string& path, std::string problem) {
  ImageRef ref;
  ref.path = path;
  ref.problem = std::move(problem);
  return ref;
}

// The entries of `dir`, dot names skipped, in byte order whatever the locale.
bool ReadNames(const std::string& dir, std::vector<std::string>& names, std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    error = "cannot read the directory: " + ErrnoText(errno);
    return false;
  }
  errno = 0;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') {
      names.emplace_back(e->d_name);
    }
    errno = 0;
  }
  const int readErrno = errno;
  closedir(d);
  if (readErrno != 0) {
    error = "cannot read the directory: " + ErrnoText(readErrno);
    return false;
  }
  std::sort(names.begin(), names.end());
  return true;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat link {};
  return lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

// Why an entry that stat refused with `statErrno` cannot be inspected.
std::string WhyNotExaminable(const std::string& path, int statErrno) {
  if (!IsSymbolicLink(path)) {
    return "cannot examine: " + ErrnoText(statErrno);
  }
  return statErrno == ENOENT ? "dangling symbolic link" : "symbolic link: " + ErrnoText(statErrno);
}

bool WalkDirectory(const std::string& dir, const GatherOptions& options, const std::function<bool(ImageRef&&)>& each,
                   size_t& found, std::string& error);

// One entry of a directory; false when `each` asked to stop.
bool WalkEntry(const std::string& path, const GatherOptions& options, const std::function<bool(ImageRef&&)>& each,
               size_t& found) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int statErrno = errno;
    ++found;
    return each(Unusable(path, WhyNotExaminable(path, statErrno)));
  }
  if (S_ISREG(st.st_mode)) {
    ++found;
    return each(Examined(path, options));
  }
  // A link to a directory is not followed, so that no walk can loop.
  if (!S_ISDIR(st.st_mode) || !options.recursive || IsSymbolicLink(path)) {
    return true;
  }
  std::string subError;
  if (!WalkDirectory(path, options, each, found, subError)) {
    return false;
  }
  if (subError.empty()) {
    return true;
  }
  ++found;
  return each(Unusable(path, subError));
}

// Walks `dir`; `found` counts the files given to `each`. Returns false when `each` asked
// to stop.
bool WalkDirectory(const std::string& dir, const GatherOptions& options, const std::function<bool(ImageRef&&)>& each,
                   size_t& found, std::string& error) {
  std::vector<std::string> names;
  if (!ReadNames(dir, names, error)) {
    return true;
  }
  for (const std::string& name : names) {
    if (!WalkEntry(JoinPath(dir, name), options, each, found)) {
      return false;
    }
  }
  return true;
}

}  // namespace

ImageRef ExamineImage(const std::string& path) {
  return CheckImage(path);
}

bool ExpandImagePath(const std::string& path, const GatherOptions& options,
                     const std::function<bool(ImageRef&&)>& each) {
  struct stat st {};
  if (path == "-" || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return each(Examined(path, options));
  }
  size_t found = 0;
  std::string error;
  if (!WalkDirectory(path, options, each, found, error)) {
    return false;
  }
  if (!error.empty()) {
    return each(Unusable(path, error));
  }
  if (found == 0) {
    return each(Unusable(path, options.recursive ? "the directory tree holds no regular files to inspect"
                                                 : "the directory holds no regular files to inspect"));
  }
  return true;
}

void CollectImages(const std::vector<std::string>& paths, const GatherOptions& options, std::vector<ImageRef>& images) {
  for (const std::string& path : paths) {
    ExpandImagePath(path, options, [&](ImageRef&& ref) {
      images.push_back(std::move(ref));
      return true;
    });
  }
}

bool GatherImages(const std::vector<std::string>& paths, std::vector<ImageRef>& images,
                  void (*fail)(const std::string& message), const GatherOptions& options) {
  bool ok = true;
  for (const std::string& path : paths) {
    ExpandImagePath(path, options, [&](ImageRef&& ref) {
      if (!ref.problem.empty()) {
        fail(ref.path + ": " + ref.problem);
        ok = false;
      } else {
        images.push_back(std::move(ref));
      }
      return true;
    });
  }
  return ok;
}

bool LoadImage(const ImageRef& ref, ImageInput& scratch, const ImageInput*& input, std::string& error) {
  if (!ref.problem.empty()) {
    error = ref.problem;
    return false;
  }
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
