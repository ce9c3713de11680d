// Inspecting many images in parallel while the output keeps the input order.
//
// The process that loaded the plug-in forks `jobs` workers; each worker forks one
// child per image (its share: every jobs-th image), so the forks themselves run in
// parallel and every child starts from the state right after load. A child hands
// back an opaque payload; what it writes to stdout and stderr is captured in memory
// files of its worker, which passes all three on through its own pipe. The parent
// reads the pipes in image order, so what it sees is the same for any number of jobs.
//
// workers.cpp starts and stops the pool and hands out the tasks, image_child.cpp runs
// one image in a child of a worker, collect.cpp reads the results back in order;
// worker_messages.h is what crosses a worker's pipes, stop_request.h what ends a run
// early.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "inspector/process/child.h"

namespace inspector {

struct ImageOutcome {
  bool finished = false;  // the child completed its work and exited normally
  bool timedOut = false;  // it was stopped after the time limit
  // The inspector, not the plug-in, ran out of descriptors, processes or memory for
  // this image (`problem` says which, in OutOfResourcesText's words): the run stops.
  bool outOfResources = false;
  std::string problem;  // why it did not finish
  std::string payload;  // what the child's work handed back
  std::string out;      // the child's stdout
  std::string err;      // the child's stderr
};

// Runs in the child for one image, given the task the parent made for it: fills
// `payload`. Returns false if it failed.
using ChildWork = std::function<bool(const std::string& task, std::string& payload)>;
// Called in the parent for each image, in order. Returning false ends the run early.
using Emit = std::function<bool(size_t index, ImageOutcome& outcome)>;
// Makes, in the parent, the task of the next image; false when there is none.
using NextTask = std::function<bool(std::string& task)>;

struct BatchOptions {
  int jobs = 1;
  int timeoutMs = 0;  // per child; 0: no limit
};

// A pool of workers. Start it before the lot's list is built: the workers fork a child
// per image, and a fork costs in proportion to what the forking process holds, so they
// hold no list; each image's task reaches its worker through a pipe.
class Batch {
 public:
  Batch() = default;
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Forks up to `options.jobs` workers (at most `count` when known, 0: not known), as
  // many as this process has descriptors for and the machine lets it fork. Returns how
  // many; 0 (with `shortfall` saying why) when not one could start.
  size_t Start(const BatchOptions& options, const ChildWork& work, size_t count = 0);
  // Why fewer workers than asked for run ("too few file descriptors (at most 32 open
  // files)"), empty if none are missing.
  const std::string& shortfall() const { return shortfall_; }
  // Runs the images `next` hands out, numbered from 0, until it has no more. Returns
  // false if `emit` or a stop request ended it early.
  bool Run(const NextTask& next, const Emit& emit);

 private:
  [[noreturn]] void BecomeWorker(size_t worker, const ChildWork& work, int taskFd, int frameFd);
  void Send(size_t index, const std::string& task);
  void Stop();

  BatchOptions options_;
  std::vector<int> frames_;  // read ends, one per worker
  std::vector<int> tasks_;   // write ends, one per worker
  std::vector<pid_t> pids_;
  std::vector<std::string> startProblems_;
  std::string shortfall_;
};

// In a child, before its work returns false: the inspector ran out of a resource
// (`error`, e.g. EMFILE opening the image), which is no fault of the image or the
// plug-in; the worker hands it back as such.
void ReportOutOfResources(int error);

// The number of processors this process may run on.
int DefaultJobs();

// Why a child that `waitStatus` describes did not finish its image (empty: it did).
// `done`: it had completed its work.
std::string ChildProblem(int waitStatus, bool done);

}  // namespace inspector
