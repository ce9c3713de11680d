// Plug-in loading for the inspector.
#include "tools/inspector/plugin_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace inspector {
namespace {

// Finds the directory of the running program itself, independent of the working directory.
// readlink adds no terminator, so the string is built from the returned length. A program directly
// under the root gives an empty string, and the candidate paths still begin with a slash.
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
  // stat follows symbolic links, so a link to a regular file counts as one.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Line breaks become spaces so that a loader error stays a one-line message.
std::string OneLine(const char* text) {
  std::string out = text != nullptr ? text : "unknown error";
  for (char& c : out) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return out;
}

// The lowest gHalLogLevel that lets a message of the stand-in's level letter through.
int GateOfLetter(char letter) {
  switch (letter) {
    case 'E': return 1;
    case 'W': return 2;
    case 'I': return 3;
    default: return 4;
  }
}

// Holds what is written to stderr while the plug-in loads and replays it afterwards:
// everything that is not a HiLog line, and the HiLog lines the log level admits.
class LoadTimeStderr {
 public:
  // Redirects the descriptor rather than the stream, so direct writes to it are caught as well.
  // The flush sends earlier text to the real stderr first. Without a temporary file nothing is
  // redirected and Replay does nothing.
  LoadTimeStderr() {
    fflush(stderr);
    capture_ = tmpfile();
    if (capture_ != nullptr) {
      saved_ = dup(STDERR_FILENO);
      if (saved_ < 0 || dup2(fileno(capture_), STDERR_FILENO) < 0) {
        Close();
      }
    }
  }
  ~LoadTimeStderr() { Close(); }

  void Replay(int logLevel) {
    if (capture_ == nullptr) {
      return;
    }
    // Text still buffered belongs to the capture, so it is flushed before the real stderr is
    // restored.
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    rewind(capture_);
    char line[2048];
    while (fgets(line, sizeof line, capture_) != nullptr) {
      const std::string text(line);
      if (!IsHiLogLine(text) || GateOfLetter(LevelLetter(text)) <= logLevel) {
        fputs(line, stderr);
      }
    }
    fclose(capture_);
    // With both members back at their empty values, the destructor finds nothing left to do.
    capture_ = nullptr;
  }

 private:
  // The stand-in's lines read "MM-DD hh:mm:ss.mmm  pid   tid L DOMAIN/Tag: text".
  static bool IsHiLogLine(const std::string& text) {
    return text.find("/K418QMZSpec: ") != std::string::npos || text.find("/SensorSpec: ") != std::string::npos;
  }
  static char LevelLetter(const std::string& text) {
    // Steps back from the first slash to the space before the domain; the letter just before that
    // space is the level. In "... 345 E D01/Tag: text" that is E.
    const size_t tag = text.find('/');
    const size_t space = text.rfind(' ', tag);
    if (space == std::string::npos || space < 2) {
      // A line without that shape counts as debug and needs level 4 to be shown.
      return 'D';
    }
    return text[space - 1];
  }
  void Close() {
    if (saved_ >= 0) {
      fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    if (capture_ != nullptr) {
      fclose(capture_);
      capture_ = nullptr;
    }
  }

  FILE* capture_ = nullptr;
  int saved_ = -1;
};

}  // namespace

// Returns the first candidate that is a regular file, or an empty string with `tried` listing both
// paths for the caller's message.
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

bool LoadPlugin(const std::string& path, int logLevel, Plugin& plugin, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = "cannot load plug-in: no such file";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "cannot load plug-in: is a directory";
    return false;
  }
  // A name without a slash would make dlopen search the library path instead.
  const std::string opened = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = nullptr;
  {
    LoadTimeStderr hold;
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of an inspection.
    handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = "cannot load plug-in: " + OneLine(dlerror());
    }
    // Replayed after a failed load too, so what the plug-in printed is not lost.
    hold.Replay(logLevel);
  }
  if (handle == nullptr) {
    return false;
  }
  // The order matters: the results are used by index below.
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
  plugin.logLevel = static_cast<int*>(symbols[2]);
  // Set before the two calls below so that they already run at the requested level.
  __atomic_store_n(plugin.logLevel, logLevel, __ATOMIC_RELEASE);
  reinterpret_cast<GetSpecFn>(symbols[0])(plugin.spec);
  reinterpret_cast<GetParamFn>(symbols[1])(plugin.param);
  if (!plugin.spec || !plugin.param) {
    error = "GetSpec or GetParam handed out no object";
    return false;
  }
  return true;
}

}  // namespace inspector
