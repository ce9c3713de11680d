// Reading name lists.
#include "inspector/inputs/name_list.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inspector {
namespace {

std::string ErrnoText(int err) {
  return strerror(err);
}

}  // namespace

bool NameList::Open(const std::string& listPath, ListForm form, std::string& error) {
  Close();
  form_ = form;
  scan_ = Scan();
  file_ = listPath == "-" ? stdin : fopen(listPath.c_str(), "re");
  if (file_ == nullptr) {
    error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  return true;
}

bool NameList::Next(std::string& name, std::string& error) {
  // Empty entries are passed over. A last entry without a separator is still returned: ReadEntry
  // then succeeds with `ended` set, and the following call stops here.
  while (file_ != nullptr && !scan_.ended) {
    if (!ReadEntry(name, error)) {
      return false;
    }
    // Only one CR is dropped, and a line holding nothing else becomes empty and is skipped. Names
    // in a NUL list keep every byte.
    if (form_ == ListForm::kLines && !name.empty() && name.back() == '\r') {
      name.pop_back();  // CR LF line ends, as an editor on another system writes them
    }
    if (!name.empty()) {
      return true;
    }
  }
  return false;
}

bool NameList::ReadEntry(std::string& name, std::string& error) {
  const int separator = form_ == ListForm::kNul ? 0 : static_cast<unsigned char>('\n');
  name.clear();
  int c;
  while ((c = getc_unlocked(file_)) != EOF && c != separator) {
    if (c == 0) {  // only in a list of lines: in a NUL list it is the separator
      error =
          "line " + std::to_string(scan_.line) + " holds a NUL byte: a NUL-separated list is read with --files0-from";
      scan_.ended = true;
      return false;
    }
    // In a list of lines the line feed ends the loop, so this can set the flag only for a NUL
    // list, where AtEnd needs it.
    scan_.sawLineFeed = scan_.sawLineFeed || c == '\n';
    name.push_back(static_cast<char>(c));
  }
  if (c == EOF) {
    return AtEnd(error);
  }
  if (form_ == ListForm::kNul) {
    scan_.sawNul = true;
  } else {
    ++scan_.line;
    scan_.sawLineFeed = true;
  }
  return true;
}

// Reaching the end is a success unless the stream failed or the list seems to have the other form.
// Read as a NUL list, two names that each end in a line feed are refused, while one name with no
// line feed passes.
bool NameList::AtEnd(std::string& error) {
  scan_.ended = true;
  if (ferror(file_) != 0) {
    error = "cannot read the list";
    return false;
  }
  // A list of lines given as a NUL list would be one name with line feeds in it.
  if (form_ == ListForm::kNul && !scan_.sawNul && scan_.sawLineFeed) {
    error = "no NUL byte in the list, but line feeds: a list of lines is read with --files-from";
    return false;
  }
  return true;
}

bool NameList::Rewind() {
  // The scan state goes back together with the position: a leftover `ended` would make Next stop
  // at once.
  scan_ = Scan();
  return file_ != nullptr && fseek(file_, start_, SEEK_SET) == 0;
}

bool NameList::MakeRewindable(std::string& error) {
  struct stat st {};
  // Standard input is copied even when redirected from a regular file; a regular file opened by
  // name is simply read again from offset 0.
  if (file_ != stdin && fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) {
    start_ = 0;
    return true;
  }
  // Standard input, a pipe or a FIFO can be read once only: its bytes go to a memory file.
  const int fd = memfd_create("k418qmz-inspect-list", MFD_CLOEXEC);
  FILE* copy = fd >= 0 ? fdopen(fd, "w+") : nullptr;
  if (copy == nullptr) {
    error = "cannot keep the list: " + ErrnoText(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  char buffer[1 << 14];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(buffer, 1, sizeof buffer, file_)) != 0) {
    ok = fwrite(buffer, 1, n, copy) == n;
  }
  // fread returns 0 on an error as well as at the end, so the stream is asked which it was; fflush
  // brings out write errors still hidden in the buffer.
  ok = ok && ferror(file_) == 0 && fflush(copy) == 0;
  // Saved before Close, whose fclose may change errno.
  const int copyErrno = errno;
  Close();
  // The copy is taken over before `ok` is tested, so that a later Close releases it after a
  // failure too.
  file_ = copy;
  start_ = 0;
  if (!ok) {
    error = ferror(copy) != 0 ? "cannot keep the list: " + ErrnoText(copyErrno) : "cannot read the list";
    return false;
  }
  return Rewind();
}

void NameList::Close() {
  if (file_ != nullptr && file_ != stdin) {
    (void)fclose(file_);  // read only: nothing is lost if the close fails
  }
  file_ = nullptr;
}

bool ReadNameList(const std::string& listPath, ListForm form, const std::function<bool(std::string&&)>& each,
                  std::string& error) {
  NameList list;
  if (!list.Open(listPath, form, error)) {
    return false;
  }
  std::string name;
  // Next leaves `error` alone at a normal end, so `error` must be empty on entry for the final
  // result to be right. A stop asked for by `each` counts as success.
  while (list.Next(name, error)) {
    if (!each(std::move(name))) {
      return true;
    }
  }
  return error.empty();
}

bool ReadFileList(const std::string& listPath, std::vector<std::string>& paths, std::string& error) {
  // Names are appended, and those read before a failure stay in `paths`.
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

}  // namespace inspector
