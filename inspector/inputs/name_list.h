// Lists of input file names (--files-from, --files0-from), read one name at a time.
#pragma once

#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

namespace inspector {

// Name lists ("-" reads standard input).
// kLines (--files-from): one name per line; a line may end in LF or CR LF, the last one
// in neither; empty lines are skipped. A NUL byte in it refuses the list (it is a
// NUL-separated list, for --files0-from).
// kNul (--files0-from, as find -print0 writes it): names end in NUL, the last one may
// end without; empty names are skipped. A list without any NUL but with a line feed
// is refused (a list of lines, for --files-from).
// Calls `each` per name in order (false from `each` stops the reading); on failure
// returns false with a one-line `error` (without the list's name).
enum class ListForm { kLines, kNul };

// A name list read one name at a time, so that a lot of any size costs no memory for
// its names.
class NameList {
 public:
  NameList() = default;
  ~NameList() { Close(); }
  NameList(const NameList&) = delete;
  NameList& operator=(const NameList&) = delete;

  bool Open(const std::string& listPath, ListForm form, std::string& error);
  // The next name; false at the end of the list, or on a failure (`error` set).
  bool Next(std::string& name, std::string& error);
  // Makes the list readable twice (a pipe's or standard input's bytes go to a memory
  // file); then Rewind starts it again.
  bool MakeRewindable(std::string& error);
  bool Rewind();

 private:
  struct Scan {
    size_t line = 1;
    bool sawNul = false;
    bool sawLineFeed = false;
    bool ended = false;
  };
  // One entry, up to its separator or the end of the list; false on a failure.
  bool ReadEntry(std::string& name, std::string& error);
  bool AtEnd(std::string& error);
  void Close();

  FILE* file_ = nullptr;
  ListForm form_ = ListForm::kLines;
  long start_ = 0;
  Scan scan_;
};

bool ReadNameList(const std::string& listPath, ListForm form, const std::function<bool(std::string&&)>& each,
                  std::string& error);
bool ReadFileList(const std::string& listPath, std::vector<std::string>& paths, std::string& error);
bool ReadFileList0(const std::string& listPath, std::vector<std::string>& paths, std::string& error);

}  // namespace inspector
