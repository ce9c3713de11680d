// Streaming the input files of a run.
#include "inspector/inputs/image_source.h"

#include <utility>

#include "inspector/inputs/sample_image.h"

namespace inspector {
namespace {

// The input files `path` stands for, named but not examined.
size_t CountFiles(const std::string& path, GatherOptions options) {
  // `options` is a copy, so the caller's setting stays as it was. Unusable files count too: a
  // directory with two regular files and a FIFO gives 3, and an empty one gives 1 for its own
  // problem.
  options.examine = false;
  size_t count = 0;
  ExpandImagePath(path, options, [&count](ImageRef&&) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace

bool ImageSource::Open(const std::vector<std::string>& arguments, const std::vector<NameListOption>& lists,
                       const GatherOptions& options, std::string& error) {
  arguments_ = arguments;
  options_ = options;
  total_ = 0;
  for (const std::string& path : arguments_) {
    total_ += CountFiles(path, options_);
  }
  for (const NameListOption& option : lists) {
    auto list = std::make_unique<NameList>();
    std::string problem;
    // MakeRewindable comes before the first Next, as the counting pass below would otherwise use
    // up a list that can be read only once.
    if (!list->Open(option.path, option.form, problem) || !list->MakeRewindable(problem)) {
      error = option.path + ": " + problem;
      return false;
    }
    size_t names = 0;
    std::string name;
    while (list->Next(name, problem)) {
      ++names;
      total_ += CountFiles(name, options_);
    }
    // Next returns false at the end as well as on failure; only `problem` tells the two apart.
    if (!problem.empty()) {
      error = option.path + ": " + problem;
      return false;
    }
    if (names == 0) {
      error = option.path + ": the list names no file";
      return false;
    }
    if (!list->Rewind()) {
      error = option.path + ": cannot read the list again";
      return false;
    }
    lists_.push_back(std::move(list));
  }
  sample_ = arguments_.empty() && lists_.empty();
  if (sample_) {
    total_ = 1;
  }
  return true;
}

bool ImageSource::NextPath(std::string& path) {
  if (argument_ < arguments_.size()) {
    path = arguments_[argument_++];
    return true;
  }
  for (; list_ < lists_.size(); ++list_) {
    std::string ignored;  // the list was read through once without a problem
    if (lists_[list_]->Next(path, ignored)) {
      return true;
    }
  }
  return false;
}

bool ImageSource::Next(ImageRef& ref) {
  if (sample_) {
    // Cleared so that the sample comes once: the next call finds no arguments and no lists and
    // returns false.
    sample_ = false;
    ref = ImageRef();
    ref.loaded = true;
    ref.input = SampleInput();
    return true;
  }
  std::string path;
  GatherOptions named = options_;
  named.examine = false;
  // The queue is refilled only when empty, so one argument or name is expanded at a time and the
  // files of a directory wait here by name.
  while (pending_.empty() && NextPath(path)) {
    ExpandImagePath(path, named, [this](ImageRef&& r) {
      pending_.push_back(Pending{std::move(r.path), std::move(r.problem), r.outOfResources});
      return true;
    });
  }
  if (pending_.empty()) {
    return false;
  }
  Pending next = std::move(pending_.front());
  pending_.pop_front();
  // A problem met during the walk is passed on as it is; otherwise the file is checked now, so one
  // removed since the walk is reported here.
  if (next.problem.empty()) {
    ref = ExamineImage(next.path);
  } else {
    ref = ImageRef();
    ref.path = std::move(next.path);
    ref.problem = std::move(next.problem);
    ref.outOfResources = next.outOfResources;
  }
  return true;
}

}  // namespace inspector
