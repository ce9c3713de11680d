// Workers, children and the ordered hand-over of what they produce.
#include "inspector/lot/batch.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "inspector/process/child.h"
#include "inspector/process/message.h"
#include "inspector/process/resources.h"

namespace inspector {
namespace {

volatile sig_atomic_t g_stop = 0;
// A stop request makes the read end readable for good: the waits that must end on one
// watch it, so that the signal needs to interrupt no call (and interrupts no write).
int g_stopPipe[2] = {-1, -1};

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

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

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

// A worker's means of capturing its children: memory files for their stdout, stderr
// and payload, and the flag a child sets when its work is done.
struct Capture {
  int outFd = memfd_create("k418qmz-inspect-out", MFD_CLOEXEC);
  int errFd = memfd_create("k418qmz-inspect-err", MFD_CLOEXEC);
  int payloadFd = memfd_create("k418qmz-inspect-payload", MFD_CLOEXEC);
  void* shared = mmap(nullptr, sizeof(ChildState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  bool ok() const { return outFd >= 0 && errFd >= 0 && payloadFd >= 0 && shared != MAP_FAILED; }
};

[[noreturn]] void RunChild(const ChildWork& work, const std::string& task, const Capture& capture, ChildState* state,
                           int taskFd, int frameFd) {
  g_childState = state;
  close(frameFd);
  close(taskFd);
  if (dup2(capture.outFd, STDOUT_FILENO) < 0 || dup2(capture.errFd, STDERR_FILENO) < 0) {
    _exit(1);
  }
  std::string bytes;
  if (!work(task, bytes) || !WriteAll(capture.payloadFd, bytes) || fflush(stdout) != 0) {
    exit(1);
  }
  state->done = 1;
  // exit, not _exit: the plug-in's exit-time destructions run as in any host process.
  exit(0);
}

// One image in a child of this worker: forked, waited for, its captures collected.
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

bool SendResult(int fd, const Frame& frame) {
  MessageWriter m;
  m.Put(frame.index).Put(frame.started).Put(frame.end.waitStatus).Put(frame.end.timedOut).Put(frame.done);
  m.Put(frame.outOfResources);
  m.PutText(frame.payload).PutText(frame.out).PutText(frame.err).PutText(frame.problem);
  return SendFrame(fd, m.bytes());
}

// The next task from the parent; false when there is none.
bool ReceiveTask(int fd, uint64_t& index, std::string& task) {
  std::string message;
  if (!ReceiveFrame(fd, message)) {
    return false;
  }
  MessageReader m(message);
  return m.Get(index) && m.GetText(task) && m.AtEnd();
}

[[noreturn]] void RunWorker(const BatchOptions& options, const ChildWork& work, int taskFd, int frameFd) {
  const Capture capture;
  std::string task;
  uint64_t index = 0;
  while (ReceiveTask(taskFd, index, task)) {
    Frame frame;
    frame.index = index;
    InspectInChild(options, work, task, capture, taskFd, frameFd, frame);
    if (!SendResult(frameFd, frame)) {
      _exit(1);  // the parent stopped reading
    }
  }
  // _exit: the module object belongs to the parent; a worker never touched it.
  _exit(0);
}

bool ReceiveResult(int fd, size_t index, int timeoutMs, ImageOutcome& outcome) {
  std::string message;
  if (!ReceiveFrame(fd, message, g_stopPipe[0])) {
    return false;
  }
  MessageReader m(message);
  Frame frame;
  if (!m.Get(frame.index) || frame.index != index || !m.Get(frame.started) || !m.Get(frame.end.waitStatus) ||
      !m.Get(frame.end.timedOut) || !m.Get(frame.done) || !m.Get(frame.outOfResources) || !m.GetText(outcome.payload) ||
      !m.GetText(outcome.out) || !m.GetText(outcome.err) || !m.GetText(frame.problem) || !m.AtEnd()) {
    return false;
  }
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

int DefaultJobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return CPU_COUNT(&set);
  }
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool PrepareStop() {
  return g_stopPipe[0] >= 0 || pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void ReportOutOfResources(int error) {
  if (g_childState != nullptr) {
    g_childState->resourceError = error;
  }
}

void RequestStop(int signal) {
  const int saved = errno;  // a signal handler leaves errno as it found it
  g_stop = signal != 0 ? signal : SIGTERM;
  if (g_stopPipe[1] >= 0) {
    const char byte = 1;
    (void)!write(g_stopPipe[1], &byte, 1);  // full already: readable already
  }
  errno = saved;
}
bool StopRequested() {
  return g_stop != 0;
}
int StopSignal() {
  return g_stop;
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
  MessageWriter m;
  m.Put(static_cast<uint64_t>(index)).PutText(task);
  if (!SendFrame(tasks_[w], m.bytes())) {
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
    } else if (!ReceiveResult(frames_[w], index, options_.timeoutMs, outcome)) {
      if (g_stop != 0) {
        completed = false;
        break;
      }
      outcome = ImageOutcome();
      outcome.problem = WorkerEndedText();
      close(frames_[w]);
      frames_[w] = -1;
      startProblems_[w] = outcome.problem;
    }
    if (g_stop != 0 || !emit(index, outcome)) {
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
