// The pool of workers: started, handed their tasks, stopped. Each worker takes its
// share of the images and runs each in a child of its own (image_child.cpp).
#include "inspector/lot/batch.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>

#include "inspector/lot/image_child.h"
#include "inspector/lot/worker_messages.h"
#include "inspector/process/child.h"
#include "inspector/process/resources.h"

namespace inspector {
namespace {

using batch_detail::Capture;
using batch_detail::Frame;

[[noreturn]] void RunWorker(const BatchOptions& options, const ChildWork& work, int taskFd, int frameFd) {
  const Capture capture;
  std::string task;
  uint64_t index = 0;
  while (batch_detail::ReceiveTask(taskFd, index, task)) {
    Frame frame;
    frame.index = index;
    batch_detail::InspectInChild(options, work, task, capture, taskFd, frameFd, frame);
    if (!batch_detail::SendResult(frameFd, frame)) {
      _exit(1);  // the parent stopped reading
    }
  }
  // _exit: the module object belongs to the parent; a worker never touched it.
  _exit(0);
}

}  // namespace

int DefaultJobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return CPU_COUNT(&set);
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

Batch::~Batch() {
  Stop();
}

size_t Batch::Start(const BatchOptions& options, const ChildWork& work, size_t count) {
  options_ = options;
  size_t workers = static_cast<size_t>(std::clamp(options.jobs, 1, kMaxJobs));
  if (count != 0) {
    workers = std::min(workers, count);
  }
  // Each worker holds two descriptors of this process for the whole run: as many
  // workers as fit beside what the run needs itself.
  shortfall_.clear();
  const DescriptorRoom room = Descriptors();
  const long fit = std::max(0L, (room.free - kDescriptorsForTheRun) / kDescriptorsPerWorker);
  if (static_cast<long>(workers) > fit) {
    workers = static_cast<size_t>(fit);
    shortfall_ = "too few file descriptors (at most " + std::to_string(room.limit) + " open files)";
  }
  frames_.assign(workers, -1);
  tasks_.assign(workers, -1);
  pids_.assign(workers, -1);
  startProblems_.assign(workers, std::string());
  // Nothing buffered is written twice. A failed flush stays on the stream (ferror),
  // where the next report write finds it and ends the run.
  (void)fflush(stdout);
  (void)fflush(stderr);
  size_t started = 0;
  for (; started < workers; ++started) {
    const size_t w = started;
    int frame[2];
    int task[2];
    if (pipe2(frame, O_CLOEXEC) != 0) {
      shortfall_ = OutOfResourcesText("cannot create a pipe", errno);
      break;
    }
    if (pipe2(task, O_CLOEXEC) != 0) {
      shortfall_ = OutOfResourcesText("cannot create a pipe", errno);
      close(frame[0]);
      close(frame[1]);
      break;
    }
    // Room for a few reports, so that a worker can run ahead of the one being read,
    // and for the tasks in flight (a kept image is a whole record).
    fcntl(frame[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(task[1], F_SETPIPE_SZ, 1 << 20);
    const pid_t pid = ForkChild(
        [&] {
          close(frame[0]);
          close(task[1]);
          BecomeWorker(w, work, task[0], frame[1]);
        },
        true);
    if (pid < 0) {
      shortfall_ = OutOfResourcesText("cannot fork", errno);
      for (int fd : {frame[0], frame[1], task[0], task[1]}) close(fd);
      break;
    }
    close(frame[1]);
    close(task[0]);
    frames_[w] = frame[0];
    tasks_[w] = task[1];
    pids_[w] = pid;
  }
  // The workers that could not start are not there: the images go to the others.
  frames_.resize(started);
  tasks_.resize(started);
  pids_.resize(started);
  startProblems_.resize(started);
  return started;
}

void Batch::BecomeWorker(size_t worker, const ChildWork& work, int taskFd, int frameFd) {
  for (const int sig : {SIGPIPE, SIGINT, SIGTERM}) {
    (void)signal(sig, SIG_DFL);  // fails only for a signal number that does not exist
  }
  // The pipes of the workers forked before this one are theirs.
  for (size_t k = 0; k < worker; ++k) {
    if (frames_[k] >= 0) close(frames_[k]);
    if (tasks_[k] >= 0) close(tasks_[k]);
  }
  RunWorker(options_, work, taskFd, frameFd);
}

void Batch::Send(size_t index, const std::string& task) {
  const size_t w = index % frames_.size();
  if (tasks_[w] < 0) {
    return;
  }
  if (!batch_detail::SendTask(tasks_[w], index, task)) {
    close(tasks_[w]);  // the worker is gone: its frames say so
    tasks_[w] = -1;
  }
}

void Batch::Stop() {
  for (size_t w = 0; w < pids_.size(); ++w) {
    if (tasks_[w] >= 0) close(tasks_[w]);
    if (frames_[w] >= 0) close(frames_[w]);
    if (pids_[w] > 0) {
      KillChild(pids_[w]);
    }
  }
  tasks_.clear();
  frames_.clear();
  pids_.clear();
}

}  // namespace inspector
