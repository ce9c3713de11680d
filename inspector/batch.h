// Inspecting many images in parallel while the output keeps the input order.
//
// The process that loaded the plug-in forks `jobs` workers; each worker forks one
// child per image (its share: every jobs-th image), so the forks themselves run in
// parallel and every child starts from the state right after load. A child hands
// back an opaque payload; what it writes to stdout and stderr is captured in memory
// files of its worker, which passes all three on through its own pipe. The parent
// reads the pipes in image order, so what it sees is the same for any number of jobs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>

namespace inspector {

struct ImageOutcome {
  bool finished = false;  // the child completed its work and exited normally
  bool timedOut = false;  // it was stopped after the time limit
  std::string problem;    // why it did not finish
  std::string payload;    // what the child's work handed back
  std::string out;        // the child's stdout
  std::string err;        // the child's stderr
};

// Runs in the child for image `index`: fills `payload`. Returns false if it failed.
using ChildWork = std::function<bool(size_t index, std::string& payload)>;
// Called in the parent for each image, in order. Returning false ends the run early.
using Emit = std::function<bool(size_t index, ImageOutcome& outcome)>;

struct BatchOptions {
  int jobs = 1;
  int timeoutMs = 0;  // per child; 0: no limit
};

// Returns false if the run was ended early by `emit`.
bool RunBatch(size_t count, const BatchOptions& options, const ChildWork& work, const Emit& emit);

// The number of processors this process may run on.
int DefaultJobs();

// The most workers a batch runs at a time: each holds a pipe and a process.
inline constexpr int kMaxJobs = 256;

// Why a child that `waitStatus` describes did not finish its image (empty: it did).
// `done`: it had completed its work.
std::string ChildProblem(int waitStatus, bool done);

}  // namespace inspector
