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
  // A trailing slash is not doubled: "/" and "a" give "/a", while "dir" and "a" give "dir/a".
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
  // "-" means standard input and is never looked up as a file name. Files that report size 0 take
  // the other branch too, since some, such as those under /proc, have content all the same; so do
  // files larger than an image.
  if (path != "-" && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= HalCamera::kOtpImageSize) {
    ok = LoadImageFile(path, ref.input, ref.problem, /*sizeOnly=*/true);
    ref.input = ImageInput();  // nothing but the name is kept
  } else {
    // Tells LoadImage to use the bytes kept here and not to open the path a second time.
    ref.loaded = true;
    ok = LoadImageFile(path, ref.input, ref.problem);
  }
  if (!ok) {
    ref.loaded = false;
    ref.input = ImageInput();
    // LoadImage and GatherImages recognise a bad image by a non-empty `problem`, so a failure must
    // never leave it empty.
    if (ref.problem.empty()) {
      ref.problem = "unusable";
    }
  }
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
  // readdir returns null both at the end and on an error, and errno alone tells them apart. It is
  // therefore cleared before every call, and saved before closedir can change it.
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

// Walks `dir`; `found` counts the files given to `each`. Returns false when `each` asked
// to stop.
bool WalkDirectory(const std::string& dir, const GatherOptions& options, const std::function<bool(ImageRef&&)>& each,
                   size_t& found, std::string& error) {
  std::vector<std::string> names;
  if (!ReadNames(dir, names, error)) {
    // An unreadable directory is not a request to stop: `error` carries the problem and the caller
    // decides how to report it.
    return true;
  }
  for (const std::string& name : names) {
    const std::string path = JoinPath(dir, name);
    struct stat st {};
    // stat follows links, so a link to a regular file is inspected like the file itself. Its errno
    // is saved before lstat can overwrite it; lstat then tells a broken link from an entry that
    // cannot be examined.
    if (stat(path.c_str(), &st) != 0) {
      const int statErrno = errno;
      struct stat link {};
      const bool isLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
      std::string problem = isLink && statErrno == ENOENT ? "dangling symbolic link"
                            : isLink                      ? "symbolic link: " + ErrnoText(statErrno)
                                                          : "cannot examine: " + ErrnoText(statErrno);
      ++found;
      if (!each(Unusable(path, std::move(problem)))) {
        return false;
      }
      continue;
    }
    // FIFOs, sockets and devices met in a walk match neither branch and are passed over silently;
    // the same path named directly goes to CheckImage.
    if (S_ISREG(st.st_mode)) {
      ++found;
      if (!each(CheckImage(path))) {
        return false;
      }
      continue;
    }
    if (S_ISDIR(st.st_mode) && options.recursive) {
      struct stat link {};
      if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        continue;  // a link to a directory: not followed, so no walk can loop
      }
      // A subdirectory gets its own error text, so one that cannot be read becomes a single
      // unusable entry and the walk goes on with its siblings. It counts in `found`, which keeps
      // the "no regular files" message away.
      std::string subError;
      if (!WalkDirectory(path, options, each, found, subError)) {
        return false;
      }
      if (!subError.empty()) {
        ++found;
        if (!each(Unusable(path, subError))) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace

// Returns false exactly when `each` asked to stop. Problems travel inside the ImageRef, and a path
// that does not exist goes through CheckImage like any file.
bool ExpandImagePath(const std::string& path, const GatherOptions& options,
                     const std::function<bool(ImageRef&&)>& each) {
  struct stat st {};
  if (path == "-" || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return each(CheckImage(path));
  }
  size_t found = 0;
  std::string error;
  if (!WalkDirectory(path, options, each, found, error)) {
    return false;
  }
  // Tested before the count, so an unreadable directory is not reported as an empty one.
  if (!error.empty()) {
    return each(Unusable(path, error));
  }
  if (found == 0) {
    return each(Unusable(path, options.recursive ? "the directory tree holds no regular files to inspect"
                                                 : "the directory holds no regular files to inspect"));
  }
  return true;
}

// Unusable images stay in the list with their `problem` set, unlike in GatherImages, which passes
// them to `fail`.
void CollectImages(const std::vector<std::string>& paths, const GatherOptions& options, std::vector<ImageRef>& images) {
  for (const std::string& path : paths) {
    ExpandImagePath(path, options, [&](ImageRef&& ref) {
      images.push_back(std::move(ref));
      return true;
    });
  }
}

// Goes through all paths even after a failure, so every problem is reported in one run. On false,
// `images` still holds the usable ones.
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

// `error` must be empty on entry, because a non-empty one is taken below as the sign of a bad
// list. Names already handed to `each` are not taken back when a later part of the list fails.
bool ReadNameList(const std::string& listPath, ListForm form, const std::function<bool(std::string&&)>& each,
                  std::string& error) {
  FILE* f = listPath == "-" ? stdin : fopen(listPath.c_str(), "re");
  if (f == nullptr) {
    error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  const int end = form == ListForm::kNul ? '\0' : '\n';
  std::string name;
  size_t line = 1;
  bool sawNul = false;
  bool sawLineFeed = false;
  bool stopped = false;
  // Empty names are skipped and count as "go on": "a", a blank line and "b" give two names.
  const auto give = [&](std::string&& n) { return n.empty() || each(std::move(n)); };
  int c;
  while (!stopped && (c = getc_unlocked(f)) != EOF) {
    if (c == '\0') sawNul = true;
    if (c == '\n') sawLineFeed = true;
    if (form == ListForm::kLines && c == '\0') {
      error = "line " + std::to_string(line) + " holds a NUL byte: a NUL-separated list is read with --files0-from";
      break;
    }
    if (c != end) {
      name.push_back(static_cast<char>(c));
      continue;
    }
    if (form == ListForm::kLines) {
      ++line;
      if (!name.empty() && name.back() == '\r') {
        name.pop_back();  // CR LF line ends, as an editor on another system writes them
      }
    }
    stopped = !give(std::move(name));
    // A moved-from string has no specified content, so it is cleared before the next name is
    // built.
    name.clear();
  }
  // The stream's error flag has to be read before fclose; standard input is left open.
  const bool readError = ferror(f) != 0;
  if (f != stdin) {
    fclose(f);
  }
  if (!error.empty()) {
    return false;
  }
  if (readError) {
    error = "cannot read the list";
    return false;
  }
  // A stop asked for by `each` is a success, and the rest of the list is neither read nor checked.
  if (stopped) {
    return true;
  }
  if (form == ListForm::kLines && !name.empty() && name.back() == '\r') {
    name.pop_back();
  }
  // A list of lines given as a NUL list would be one name with line feeds in it.
  if (form == ListForm::kNul && !sawNul && sawLineFeed) {
    error = "no NUL byte in the list, but line feeds: a list of lines is read with --files-from";
    return false;
  }
  // The last name may lack its end mark. The answer is ignored, as nothing is left to stop.
  give(std::move(name));
  return true;
}

// Names are appended to `paths`; those read before a failure stay there.
bool ReadFileList(const std::string& listPath, std::vector<std::string>& paths, std::string& error) {
  return ReadNameList(
      listPath, ListForm::kLines,
      [&](std::string&& name) {
        paths.push_back(std::move(name));
        return true;
      },
      error);
}

bool ReadFileList0(const std::string& listPath, std::vector<std::string>& paths, std::string& error) {
  return ReadNameList(
      listPath, ListForm::kNul,
      [&](std::string&& name) {
        paths.push_back(std::move(name));
        return true;
      },
      error);
}

// On success `input` points into `ref` or at `scratch`, so both must outlive its use, and loading
// another image into the same `scratch` replaces the bytes. On failure `input` is left as it was.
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
