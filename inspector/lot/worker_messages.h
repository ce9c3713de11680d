// What crosses a worker's two pipes: from the parent, the task of one image; back, one
// frame for each task saying what became of it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "inspector/process/child.h"

namespace inspector::batch_detail {

// What a worker hands back for one image, as its frame says it.
struct Frame {
  uint64_t index = 0;
  bool started = false;  // false: no child could be started, `problem` says why
  ChildEnd end;
  bool done = false;            // the child completed its work
  bool outOfResources = false;  // the inspector ran out of something: `problem` says what
  std::string payload;
  std::string out;
  std::string err;
  std::string problem;
};

// The parent's side of the task pipe: false if the worker no longer reads it.
bool SendTask(int fd, size_t index, const std::string& task);
// The worker's side: the next task, false when there is none.
bool ReceiveTask(int fd, uint64_t& index, std::string& task);

// The worker's side of the frame pipe: false if the parent no longer reads it.
bool SendResult(int fd, const Frame& frame);
// The parent's side: false at the end of the pipe, for a damaged frame, or when
// `stopFd` became readable first.
bool ReceiveResult(int fd, int stopFd, Frame& frame);

}  // namespace inspector::batch_detail
