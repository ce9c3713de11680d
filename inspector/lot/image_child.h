// One image in a child of a worker: forked from the worker (so from the state right
// after load), its stdout, stderr and payload captured in memory files, waited for
// within the time limit.
#pragma once

#include <string>

#include "inspector/lot/batch.h"
#include "inspector/lot/worker_messages.h"

namespace inspector::batch_detail {

// A worker's means of capturing its children, made once and reused for each: memory
// files for their stdout, stderr and payload, and the flags a child sets at its end.
struct Capture {
  Capture();
  bool ok() const;
  int outFd;
  int errFd;
  int payloadFd;
  void* shared;
};

// Runs `task` in a new child of this worker and fills `frame` with how it ended and
// what it handed back. `taskFd` and `frameFd` are the worker's pipes, which the child
// closes.
void InspectInChild(const BatchOptions& options, const ChildWork& work, const std::string& task, const Capture& capture,
                    int taskFd, int frameFd, Frame& frame);

}  // namespace inspector::batch_detail
