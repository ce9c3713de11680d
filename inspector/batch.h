// Inspecting many images in parallel while the output keeps the input order.
//
// The process that loaded the plug-in forks `jobs` workers; each worker forks one
// child per image (its share: every jobs-th image), so the forks themselves run in
// parallel and every child starts from the state right after load. A child's stdout
// and stderr go to memory files of its worker, which hands them on, with the child's
// result, through its own pipe; the parent reads the pipes in image order, so what it
// prints is the same for any number of jobs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "hal/otp_image.h"

namespace inspector {

// What a child reports besides its output; it lies in memory shared with its worker.
struct ChildResult {
  int done = 0;  // set last: the child finished its image
  int verdict = 0;
  int plotWritten = 0;
  int badInput = 0;  // the image could not be read when its turn came
  int goldenDifferences = -1;
  uint16_t vaCode[HalCamera::kVirtualVaCount] = {};
  float vaFNumber[HalCamera::kVirtualVaCount] = {};
  uint32_t afCount = 0;
  int16_t lensPos[4] = {};
};

struct ImageOutcome {
  bool finished = false;  // the child completed and exited normally
  std::string problem;    // why not, when it did not
  ChildResult result;
  std::string out;  // the child's stdout
  std::string err;  // the child's stderr
};

// Runs in the child for image `index`: writes its report to stdout and fills `result`
// (but not `done`). Returns false if writing failed.
using ChildWork = std::function<bool(size_t index, ChildResult& result)>;
// Called in the parent for each image, in order. Returning false ends the run early.
using Emit = std::function<bool(size_t index, ImageOutcome& outcome)>;

// Returns false if the run was ended early by `emit`.
bool RunBatch(size_t count, int jobs, const ChildWork& work, const Emit& emit);

// The number of processors this process may run on.
int DefaultJobs();

}  // namespace inspector
