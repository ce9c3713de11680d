// A worker's child for one image: forked, its captures set up and collected.
#include "inspector/lot/image_child.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "inspector/process/child.h"
#include "inspector/process/message.h"
#include "inspector/process/resources.h"

namespace inspector {
namespace batch_detail {
namespace {

// Set by the child, last, in memory shared with its worker.
struct ChildState {
  int done;
  int resourceError;  // ReportOutOfResources
};

ChildState* g_childState = nullptr;  // in a child: its own

// How long a worker goes on trying to fork while the machine has no process to spare
// (the other workers' children end meanwhile), before the run stops for it.
constexpr int kForkTries = 60;
constexpr useconds_t kForkPauseMax = 200000;

// What the child wrote to `fd`, a memory file; then empties it for the next child.
std::string TakeContents(int fd) {
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    text += "k418qmz-inspect: cannot reset a capture file\n";
  }
  return text;
}

[[noreturn]] void RunChild(const ChildWork& work, const std::string& task, const Capture& capture, ChildState* state,
                           int taskFd, int frameFd) {
  g_childState = state;
  close(frameFd);
  close(taskFd);
  if (dup2(capture.outFd, STDOUT_FILENO) < 0 || dup2(capture.errFd, STDERR_FILENO) < 0) {
    _exit(1);
  }
  std::string bytes;
  if (!work(task, bytes) || !WriteAll(capture.payloadFd, bytes.data(), bytes.size()) || fflush(stdout) != 0) {
    exit(1);
  }
  state->done = 1;
  // exit, not _exit: the plug-in's exit-time destructions run as in any host process.
  exit(0);
}

}  // namespace

Capture::Capture()
    : outFd(memfd_create("k418qmz-inspect-out", MFD_CLOEXEC)),
      errFd(memfd_create("k418qmz-inspect-err", MFD_CLOEXEC)),
      payloadFd(memfd_create("k418qmz-inspect-payload", MFD_CLOEXEC)),
      shared(mmap(nullptr, sizeof(ChildState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {}

bool Capture::ok() const {
  return outFd >= 0 && errFd >= 0 && payloadFd >= 0 && shared != MAP_FAILED;
}

void InspectInChild(const BatchOptions& options, const ChildWork& work, const std::string& task, const Capture& capture,
                    int taskFd, int frameFd, Frame& frame) {
  if (!capture.ok()) {
    const int error = errno;
    frame.outOfResources = OutOfResources(error);
    frame.problem = frame.outOfResources ? OutOfResourcesText("cannot set up the capture of a child", error)
                                         : std::string("cannot set up the capture of a child: ") + strerror(error);
    return;
  }
  auto* state = new (capture.shared) ChildState();
  pid_t pid = -1;
  // No process to spare: wait for some to end (other workers' children), then again.
  for (int attempt = 0; attempt < kForkTries; ++attempt) {
    pid = ForkChild([&] { RunChild(work, task, capture, state, taskFd, frameFd); }, true);
    if (pid >= 0 || !OutOfResources(errno)) {
      break;
    }
    usleep(std::min<useconds_t>(kForkPauseMax, 1000u << std::min(attempt, 8)));
  }
  if (pid < 0) {
    const int error = errno;
    frame.outOfResources = OutOfResources(error);
    frame.problem = frame.outOfResources ? OutOfResourcesText("cannot fork", error)
                                         : std::string("cannot fork: ") + strerror(error);
    return;
  }
  frame.started = true;
  frame.end = WaitChild(pid, options.timeoutMs);
  frame.done = state->done != 0;
  if (state->resourceError != 0 && !frame.end.timedOut) {
    frame.outOfResources = true;
    frame.problem = OutOfResourcesText("cannot open the image", state->resourceError);
  }
  frame.payload = TakeContents(capture.payloadFd);
  frame.out = TakeContents(capture.outFd);
  frame.err = TakeContents(capture.errFd);
}

}  // namespace batch_detail

void ReportOutOfResources(int error) {
  if (batch_detail::g_childState != nullptr) {
    batch_detail::g_childState->resourceError = error;
  }
}

}  // namespace inspector
