// Plug-in loading for the inspector.
#include "inspector/host/plugin_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "inspector/host/host_log.h"
#include "inspector/process/child.h"
#include "inspector/process/message.h"
#include "inspector/process/resources.h"
#include "logging/build_id_note.h"

namespace inspector {
namespace {

std::string ExecutableDir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) {
    return ".";
  }
  std::string exe(buf, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string OneLine(const char* text) {
  std::string out = text != nullptr ? text : "unknown error";
  for (char& c : out) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return out;
}

// The GNU build-id of the loaded object whose load address is `base`, as hex.
struct BuildIdSearch {
  ElfW(Addr) base;
  std::string hex;
};

int FindBuildId(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<BuildIdSearch*>(data);
  if (info->dlpi_addr != search->base) {
    return 0;
  }
  const unsigned char* desc = nullptr;
  size_t size = 0;
  if (hal::log::FindGnuBuildId(info, &desc, &size)) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t k = 0; k < size; ++k) {
      search->hex += kDigits[desc[k] >> 4];
      search->hex += kDigits[desc[k] & 15];
    }
  }
  return 1;
}

std::string BuildIdOf(void* handle) {
  struct link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    return std::string();
  }
  BuildIdSearch search{map->l_addr, std::string()};
  dl_iterate_phdr(FindBuildId, &search);
  return search.hex;
}

// The steps of a load, named in the message when the plug-in does not survive one.
enum class Step { kLoading, kGetSpec, kGetParam, kDone };
const char* const kStepText[] = {"while loading", "in GetSpec", "in GetParam", "after loading"};

bool CheckPath(const std::string& path, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = "cannot load plug-in: no such file";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "cannot load plug-in: is a directory";
    return false;
  }
  return true;
}

// The load itself; `step` hears of each step before it is taken.
bool LoadHere(const std::string& path, int logLevel, Plugin& plugin, std::string& error, void (*step)(Step, void*),
              void* context) {
  // A name without a slash would make dlopen search the library path instead.
  const std::string opened = path.find('/') == std::string::npos ? "./" + path : path;
  // The plug-in logs from its constructor while it loads, before its gHalLogLevel can
  // be set: our HiLogPrintDict holds those lines to the chosen level too.
  SetHostLogLevel(logLevel);
  step(Step::kLoading, context);
  void* handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot load plug-in: " + OneLine(dlerror());
    return false;
  }
  const char* const names[] = {"GetSpec", "GetParam", "gHalLogLevel"};
  void* symbols[3] = {};
  for (int i = 0; i < 3; ++i) {
    dlerror();
    symbols[i] = dlsym(handle, names[i]);
    if (symbols[i] == nullptr) {
      error = std::string("not a camera-module plug-in: symbol ") + names[i] + " not found";
      dlclose(handle);
      return false;
    }
  }
  plugin.path = path;
  plugin.handle = handle;
  plugin.buildId = BuildIdOf(handle);
  plugin.logLevel = static_cast<int*>(symbols[2]);
  __atomic_store_n(plugin.logLevel, logLevel, __ATOMIC_RELEASE);
  step(Step::kGetSpec, context);
  reinterpret_cast<GetSpecFn>(symbols[0])(plugin.sensor);
  step(Step::kGetParam, context);
  reinterpret_cast<GetParamFn>(symbols[1])(plugin.param);
  step(Step::kDone, context);
  if (!plugin.sensor || !plugin.param) {
    error = "GetSpec or GetParam handed out no object";
    return false;
  }
  return true;
}

void NoStep(Step, void*) {}

// In the probe child: a frame per step, then one with the result.
void SendStep(Step step, void* fd) {
  MessageWriter m;
  m.Put(step);
  (void)SendFrame(*static_cast<int*>(fd), m.bytes());  // a lost step shows as an earlier one
}

}  // namespace

std::string DefaultPluginPath(std::string& tried) {
  const std::string dir = ExecutableDir();
  const std::string candidates[] = {dir + "/cam.TOV.k418qmz.so", dir + "/../lib/cam.TOV.k418qmz.so"};
  tried.clear();
  for (const std::string& candidate : candidates) {
    if (IsFile(candidate)) {
      char resolved[PATH_MAX];
      return realpath(candidate.c_str(), resolved) != nullptr ? std::string(resolved) : candidate;
    }
    tried += tried.empty() ? candidate : " or " + candidate;
  }
  return std::string();
}

namespace {

// Waits until `fd` can be read or `deadline` (CLOCK_MONOTONIC, 0: none) has passed;
// false at the deadline.
bool ReadableBefore(int fd, const timespec& deadline) {
  if (deadline.tv_sec == 0 && deadline.tv_nsec == 0) {
    return true;
  }
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000LL;
    if (left <= 0) {
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min(left, 1LL << 30)));
    if (n > 0) {
      return true;
    }
    if (n < 0 && errno != EINTR) {
      return true;  // the read says what is wrong
    }
  }
}

timespec DeadlineIn(int timeoutMs) {
  timespec at{};
  if (timeoutMs <= 0) {
    return at;
  }
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += timeoutMs / 1000;
  at.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (at.tv_nsec >= 1000000000L) {
    at.tv_sec += 1;
    at.tv_nsec -= 1000000000L;
  }
  return at;
}

// A failure to start the trial: the machine's limit, or something else.
bool CannotTry(int err, std::string& error, bool* outOfResources) {
  const bool resources = OutOfResources(err);
  if (outOfResources != nullptr) {
    *outOfResources = resources;
  }
  error = resources ? OutOfResourcesText("cannot try the plug-in", err)
                    : std::string("cannot try the plug-in: ") + strerror(err);
  return false;
}

}  // namespace

bool ProbePlugin(const std::string& path, int timeoutMs, std::string& error, bool* outOfResources) {
  if (outOfResources != nullptr) {
    *outOfResources = false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return CannotTry(errno, error, outOfResources);
  }
  // Nothing buffered is written twice. A failed flush stays on its stream (ferror),
  // where the report's next write finds it.
  (void)fflush(nullptr);
  const pid_t pid = ForkChild(
      [&] {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
          dup2(null, STDOUT_FILENO);
          dup2(null, STDERR_FILENO);
        }
        Plugin plugin;
        std::string childError;
        int fd = fds[1];
        // Level 0: the trial's HiLog lines are dropped; the real load shows them.
        const bool ok = LoadHere(path, 0, plugin, childError, SendStep, &fd);
        MessageWriter m;
        m.Put(Step::kDone).Put(ok).PutText(childError);
        (void)SendFrame(fd, m.bytes());
        _exit(0);  // no destructors, no atexit handlers of the plug-in
      },
      false);
  if (pid < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    return CannotTry(err, error, outOfResources);
  }
  close(fds[1]);
  // The steps reached, then the result if the child got to the end; all of it within
  // the time limit, as any call of the plug-in.
  const timespec deadline = DeadlineIn(timeoutMs);
  Step reached = Step::kLoading;
  bool answered = false;
  bool ok = false;
  bool overran = false;
  std::string childError;
  std::string message;
  while (!(overran = !ReadableBefore(fds[0], deadline)) && ReceiveFrame(fds[0], message)) {
    MessageReader m(message);
    Step step = Step::kLoading;
    if (!m.Get(step)) {
      break;
    }
    reached = step;
    answered = m.Get(ok) && m.GetText(childError) && m.AtEnd();
  }
  close(fds[0]);
  const char* when = kStepText[static_cast<int>(reached)];
  if (overran) {
    KillChild(pid);
    error = OverranText(timeoutMs, when);
    return false;
  }
  const ChildEnd end = WaitChild(pid, timeoutMs);
  if (end.timedOut) {
    error = OverranText(timeoutMs, when);  // the plug-in's exit, after its answer
    return false;
  }
  if (!end.Signalled() && end.ExitStatus() == 0 && answered) {
    if (!ok) {
      error = childError;
    }
    return ok;
  }
  error = end.Signalled() ? CrashedText(end.Signal(), when) : EndedProcessText(end.ExitStatus(), when);
  return false;
}

bool LoadPlugin(const std::string& path, int logLevel, int timeoutMs, Plugin& plugin, std::string& error,
                bool* outOfResources) {
  if (outOfResources != nullptr) {
    *outOfResources = false;
  }
  if (!CheckPath(path, error) || !ProbePlugin(path, timeoutMs, error, outOfResources)) {
    return false;
  }
  return LoadHere(path, logLevel, plugin, error, NoStep, nullptr);
}

}  // namespace inspector
