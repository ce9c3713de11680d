// The ordered collection of a batch's results: the parent reads each image's frame from
// its worker in image order, keeping tasks in flight, and says what became of each image.
#include "inspector/lot/batch.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "inspector/lot/stop_request.h"
#include "inspector/lot/worker_messages.h"
#include "inspector/process/child.h"

namespace inspector {
namespace {

// The outcome of image `index` from its worker's next frame; false if the worker ended
// (or sent something else) or a stop was asked for first.
bool ReceiveOutcome(int fd, size_t index, int timeoutMs, ImageOutcome& outcome) {
  batch_detail::Frame frame;
  if (!batch_detail::ReceiveResult(fd, StopWakeFd(), frame) || frame.index != index) {
    return false;
  }
  outcome.payload = std::move(frame.payload);
  outcome.out = std::move(frame.out);
  outcome.err = std::move(frame.err);
  if (frame.outOfResources || !frame.started) {
    outcome.outOfResources = frame.outOfResources;
    outcome.problem = frame.problem;
  } else if (frame.end.timedOut) {
    outcome.timedOut = true;
    outcome.problem = TimedOutText(timeoutMs);
  } else {
    outcome.problem = ChildProblem(frame.end.waitStatus, frame.done);
    outcome.finished = outcome.problem.empty();
  }
  return true;
}

}  // namespace

std::string ChildProblem(int status, bool done) {
  const ChildEnd end{status, false};
  if (end.Signalled()) {
    return CrashedText(end.Signal());
  }
  if (!done) {
    return EndedEarlyText(end.ExitStatus());
  }
  if (end.ExitStatus() != 0) {
    return EndedWithText(end.ExitStatus());
  }
  return std::string();
}

bool Batch::Run(const NextTask& next, const Emit& emit) {
  if (frames_.empty()) {
    return true;
  }
  const size_t workers = frames_.size();
  // Two tasks in flight per worker keep each busy while its last report is read.
  const size_t inFlight = 2 * workers;
  size_t sent = 0;
  bool more = true;
  std::string task;
  const auto feed = [&] {
    if (more && (more = next(task))) {
      Send(sent++, task);
    }
  };
  while (more && sent < inFlight) {
    feed();
  }
  bool completed = true;
  for (size_t index = 0; index < sent; ++index) {
    const size_t w = index % workers;
    ImageOutcome outcome;
    if (frames_[w] < 0) {
      outcome.problem = startProblems_[w];
    } else if (!ReceiveOutcome(frames_[w], index, options_.timeoutMs, outcome)) {
      if (StopRequested()) {
        completed = false;
        break;
      }
      outcome = ImageOutcome();
      outcome.problem = WorkerEndedText();
      close(frames_[w]);
      frames_[w] = -1;
      startProblems_[w] = outcome.problem;
    }
    if (StopRequested() || !emit(index, outcome)) {
      completed = false;
      break;
    }
    feed();
  }
  // Every worker reads to the end of its tasks and leaves.
  for (size_t w = 0; w < workers; ++w) {
    if (tasks_[w] >= 0) {
      close(tasks_[w]);
      tasks_[w] = -1;
    }
  }
  if (!completed) {
    Stop();
  }
  return completed;
}

}  // namespace inspector
