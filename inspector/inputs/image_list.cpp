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
#include "inspector/process/resources.h"

namespace inspector {
namespace {

std::string JoinPath(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string ErrnoText(int err) {
  return strerror(err);
}

// A regular file of plausible size is checked by its size alone; standard input (it can
// be read only once) and a regular file that shows no size are read now. A FIFO, a
// device or a socket is never opened: an open can wait for a writer without end (or do
// something to a device), and stat tells what it is without one.
ImageRef CheckImage(const std::string& path) {
  ImageRef ref;
  ref.path = path;
  struct stat st {};
  bool ok;
  const bool examined = path != "-" && stat(path.c_str(), &st) == 0;
  if (const char* problem = examined ? NotRegularProblem(st.st_mode) : nullptr; problem != nullptr) {
    ref.problem = problem;
    return ref;
  }
  if (examined && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= HalCamera::kOtpImageSize) {
    ok = LoadImageFile(path, ref.input, ref.problem, /*sizeOnly=*/true, &ref.outOfResources);
    ref.input = ImageInput();  // nothing but the name is kept
  } else {
    ref.loaded = true;
    ok = LoadImageFile(path, ref.input, ref.problem, /*sizeOnly=*/false, &ref.outOfResources);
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

ImageRef Unusable(const std::string& path, std::string problem, bool outOfResources = false) {
  ImageRef ref;
  ref.path = path;
  ref.problem = std::move(problem);
  ref.outOfResources = outOfResources;
  return ref;
}

// Why a directory gives no entries: its own fault, or the inspector's (no descriptor).
struct DirProblem {
  std::string text;
  bool outOfResources = false;
};

// The entries of `dir`, dot names skipped, in byte order whatever the locale.
bool ReadNames(const std::string& dir, std::vector<std::string>& names, DirProblem& error) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    error.outOfResources = OutOfResources(errno) && errno != EAGAIN;
    error.text = "cannot read the directory: " + ErrnoText(errno);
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
    error.text = "cannot read the directory: " + ErrnoText(readErrno);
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
                   size_t& found, DirProblem& error);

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
  if (const char* problem = NotRegularProblem(st.st_mode); problem != nullptr) {
    ++found;  // a FIFO, a device, a socket: a file of the lot, never opened
    return each(Unusable(path, problem));
  }
  // A link to a directory is not followed, so that no walk can loop.
  if (!options.recursive || IsSymbolicLink(path)) {
    return true;
  }
  DirProblem subError;
  if (!WalkDirectory(path, options, each, found, subError)) {
    return false;
  }
  if (subError.text.empty()) {
    return true;
  }
  ++found;
  return each(Unusable(path, subError.text, subError.outOfResources));
}

// Walks `dir`; `found` counts the files given to `each`. Returns false when `each` asked
// to stop.
bool WalkDirectory(const std::string& dir, const GatherOptions& options, const std::function<bool(ImageRef&&)>& each,
                   size_t& found, DirProblem& error) {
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
  DirProblem error;
  if (!WalkDirectory(path, options, each, found, error)) {
    return false;
  }
  if (!error.text.empty()) {
    return each(Unusable(path, error.text, error.outOfResources));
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

bool LoadImage(const ImageRef& ref, ImageInput& scratch, const ImageInput*& input, std::string& error,
               bool* outOfResources) {
  if (!ref.problem.empty()) {
    error = ref.problem;
    return false;
  }
  if (ref.loaded) {
    input = &ref.input;
    return true;
  }
  if (!LoadImageFile(ref.path, scratch, error, /*sizeOnly=*/false, outOfResources)) {
    return false;
  }
  input = &scratch;
  return true;
}

}  // namespace inspector
