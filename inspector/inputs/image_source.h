// The input files of a run, handed out one at a time in input order, so that the
// inspector holds only the files in flight however long the lot is.
#pragma once

#include <stddef.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "inspector/inputs/image_list.h"

namespace inspector {

struct NameListOption {
  std::string path;  // "-": standard input
  ListForm form = ListForm::kLines;
};

class ImageSource {
 public:
  // The arguments, then the names of each list in turn; without any, the built-in
  // sample. Every list is read through once here (a list that cannot be read or names
  // no file fails the run before it starts: false with a one-line `error` naming the
  // list) and the input files are counted.
  bool Open(const std::vector<std::string>& arguments, const std::vector<NameListOption>& lists,
            const GatherOptions& options, std::string& error);
  // The number of input files, as counted by Open.
  size_t total() const { return total_; }
  // The next input file, checked as ExpandImagePath checks it; false after the last.
  bool Next(ImageRef& ref);

 private:
  bool NextPath(std::string& path);

  std::vector<std::string> arguments_;
  std::vector<std::unique_ptr<NameList>> lists_;
  GatherOptions options_;
  size_t total_ = 0;
  size_t argument_ = 0;
  size_t list_ = 0;
  bool sample_ = false;
  // The rest of a directory being expanded: the names and the problems found while
  // walking; each file is examined when its turn comes.
  struct Pending {
    std::string path;
    std::string problem;
    bool outOfResources = false;
  };
  std::deque<Pending> pending_;
};

}  // namespace inspector
