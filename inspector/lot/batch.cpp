// Workers, children and the ordered hand-over of what they produce.
#include "inspector/lot/batch.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

namespace inspector {
namespace {

volatile sig_atomic_t g_stop = 0;

struct TaskHeader {
  uint64_t index;
  uint32_t length;
};

struct FrameHeader {
  uint64_t index;
  int32_t started;     // 0: no child could be started, `problem` says why
  int32_t waitStatus;  // of the child, as waitpid gives it
  int32_t done;        // the child completed its work
  int32_t timedOut;    // it was stopped after the time limit
  uint32_t payloadLength;
  uint32_t outLength;
  uint32_t errLength;
  uint32_t problemLength;
};

// Set by the child, last, in memory shared with its worker.
struct ChildState {
  int done;
};

// Repeats `transfer(done)` (a read or a write of what is left) until `size` bytes moved.
template <typename Transfer>
bool Whole(size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = transfer(done);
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

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  return Whole(size, [&](size_t done) { return write(fd, p + done, size - done); });
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  return Whole(size, [&](size_t done) {
    const ssize_t n = read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR && g_stop != 0) {
      errno = 0;
      return ssize_t{-1};  // a stop request ends the wait
    }
    return n;
  });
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

// Ends this process when its parent ends, so that no orphan goes on working.
void DieWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(1);
  }
}

// Waits for child `pid`, stopping it after `timeoutMs` (0: no limit); returns its
// wait status.
int WaitChild(pid_t pid, int timeoutMs, bool& timedOut) {
  timedOut = false;
  if (timeoutMs > 0) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      int n;
      while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
      }
      if (n == 0) {
        kill(pid, SIGKILL);
        timedOut = true;
      }
      close(fd);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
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

// What a worker hands back for one image.
struct Frame {
  FrameHeader header{};
  std::string payload;
  std::string out;
  std::string err;
  std::string problem;
};

[[noreturn]] void RunChild(const ChildWork& work, const std::string& task, const Capture& capture, ChildState* state,
                           pid_t worker, int taskFd, int frameFd) {
  DieWithParent(worker);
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

// One image in a child of this worker: forked, waited for, its captures collected.
void InspectInChild(const BatchOptions& options, const ChildWork& work, const std::string& task, const Capture& capture,
                    int taskFd, int frameFd, Frame& frame) {
  if (!capture.ok()) {
    frame.problem = std::string("cannot set up the capture of a child: ") + strerror(errno);
    return;
  }
  auto* state = new (capture.shared) ChildState();
  const pid_t worker = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    frame.problem = std::string("cannot fork: ") + strerror(errno);
    return;
  }
  if (pid == 0) {
    RunChild(work, task, capture, state, worker, taskFd, frameFd);
  }
  frame.header.started = 1;
  bool timedOut = false;
  frame.header.waitStatus = WaitChild(pid, options.timeoutMs, timedOut);
  frame.header.timedOut = timedOut ? 1 : 0;
  frame.header.done = state->done;
  frame.payload = TakeContents(capture.payloadFd);
  frame.out = TakeContents(capture.outFd);
  frame.err = TakeContents(capture.errFd);
}

bool SendFrame(int fd, Frame& frame) {
  frame.header.payloadLength = static_cast<uint32_t>(frame.payload.size());
  frame.header.outLength = static_cast<uint32_t>(frame.out.size());
  frame.header.errLength = static_cast<uint32_t>(frame.err.size());
  frame.header.problemLength = static_cast<uint32_t>(frame.problem.size());
  return WriteAll(fd, &frame.header, sizeof frame.header) && WriteAll(fd, frame.payload.data(), frame.payload.size()) &&
         WriteAll(fd, frame.out.data(), frame.out.size()) && WriteAll(fd, frame.err.data(), frame.err.size()) &&
         WriteAll(fd, frame.problem.data(), frame.problem.size());
}

// The next task from the parent; false when there is none.
bool ReceiveTask(int fd, size_t& index, std::string& task) {
  TaskHeader header{};
  if (!ReadAll(fd, &header, sizeof header)) {
    return false;
  }
  index = header.index;
  task.resize(header.length);
  return ReadAll(fd, task.data(), task.size());
}

[[noreturn]] void RunWorker(const BatchOptions& options, const ChildWork& work, int taskFd, int frameFd) {
  const Capture capture;
  std::string task;
  size_t index = 0;
  while (ReceiveTask(taskFd, index, task)) {
    Frame frame;
    frame.header.index = index;
    InspectInChild(options, work, task, capture, taskFd, frameFd, frame);
    if (!SendFrame(frameFd, frame)) {
      _exit(1);  // the parent stopped reading
    }
  }
  // _exit: the module object belongs to the parent; a worker never touched it.
  _exit(0);
}

bool ReadFrame(int fd, size_t index, int timeoutMs, ImageOutcome& outcome) {
  FrameHeader header{};
  if (!ReadAll(fd, &header, sizeof header) || header.index != index) {
    return false;
  }
  outcome.payload.resize(header.payloadLength);
  outcome.out.resize(header.outLength);
  outcome.err.resize(header.errLength);
  std::string problem(header.problemLength, '\0');
  if (!ReadAll(fd, outcome.payload.data(), outcome.payload.size()) ||
      !ReadAll(fd, outcome.out.data(), outcome.out.size()) || !ReadAll(fd, outcome.err.data(), outcome.err.size()) ||
      !ReadAll(fd, problem.data(), problem.size())) {
    return false;
  }
  if (header.started == 0) {
    outcome.problem = problem;
  } else if (header.timedOut != 0) {
    outcome.timedOut = true;
    outcome.problem = "the inspection took longer than " + std::to_string(timeoutMs / 1000) + " s and was stopped";
  } else {
    outcome.problem = ChildProblem(header.waitStatus, header.done != 0);
    outcome.finished = outcome.problem.empty();
  }
  return true;
}

}  // namespace

std::string ChildProblem(int status, bool done) {
  if (WIFSIGNALED(status)) {
    return std::string("the plug-in crashed (") + strsignal(WTERMSIG(status)) + ")";
  }
  if (!done) {
    return "the inspection ended early (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  if (WEXITSTATUS(status) != 0) {
    return "the inspection ended with exit status " + std::to_string(WEXITSTATUS(status));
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

void RequestStop(int signal) {
  g_stop = signal != 0 ? signal : SIGTERM;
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

void Batch::Start(const BatchOptions& options, const ChildWork& work, size_t count) {
  options_ = options;
  size_t workers = static_cast<size_t>(std::clamp(options.jobs, 1, kMaxJobs));
  if (count != 0) {
    workers = std::min(workers, count);
  }
  frames_.assign(workers, -1);
  tasks_.assign(workers, -1);
  pids_.assign(workers, -1);
  startProblems_.assign(workers, std::string());
  const pid_t parent = getpid();
  // Nothing buffered is written twice. A failed flush stays on the stream (ferror),
  // where the next report write finds it and ends the run.
  (void)fflush(stdout);
  (void)fflush(stderr);
  for (size_t w = 0; w < workers; ++w) {
    int frame[2];
    int task[2];
    if (pipe2(frame, O_CLOEXEC) != 0) {
      startProblems_[w] = std::string("cannot create a pipe: ") + strerror(errno);
      continue;
    }
    if (pipe2(task, O_CLOEXEC) != 0) {
      startProblems_[w] = std::string("cannot create a pipe: ") + strerror(errno);
      close(frame[0]);
      close(frame[1]);
      continue;
    }
    // Room for a few reports, so that a worker can run ahead of the one being read,
    // and for the tasks in flight (a kept image is a whole record).
    fcntl(frame[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(task[1], F_SETPIPE_SZ, 1 << 20);
    const pid_t pid = fork();
    if (pid < 0) {
      startProblems_[w] = std::string("cannot fork: ") + strerror(errno);
      for (int fd : {frame[0], frame[1], task[0], task[1]}) close(fd);
      continue;
    }
    if (pid == 0) {
      close(frame[0]);
      close(task[1]);
      BecomeWorker(parent, w, work, task[0], frame[1]);
    }
    close(frame[1]);
    close(task[0]);
    frames_[w] = frame[0];
    tasks_[w] = task[1];
    pids_[w] = pid;
  }
}

void Batch::BecomeWorker(pid_t parent, size_t worker, const ChildWork& work, int taskFd, int frameFd) {
  DieWithParent(parent);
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
  const TaskHeader header{index, static_cast<uint32_t>(task.size())};
  if (!WriteAll(tasks_[w], &header, sizeof header) || !WriteAll(tasks_[w], task.data(), task.size())) {
    close(tasks_[w]);  // the worker is gone: its frames say so
    tasks_[w] = -1;
  }
}

void Batch::Stop() {
  for (size_t w = 0; w < pids_.size(); ++w) {
    if (tasks_[w] >= 0) close(tasks_[w]);
    if (frames_[w] >= 0) close(frames_[w]);
    if (pids_[w] > 0) {
      kill(pids_[w], SIGKILL);
      while (waitpid(pids_[w], nullptr, 0) < 0 && errno == EINTR) {
      }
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
    } else if (!ReadFrame(frames_[w], index, options_.timeoutMs, outcome)) {
      if (g_stop != 0) {
        completed = false;
        break;
      }
      outcome = ImageOutcome();
      outcome.problem = "the inspection ended early (its worker process ended)";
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
