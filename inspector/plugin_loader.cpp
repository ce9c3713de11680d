// Plug-in loading for the inspector.
#include "inspector/plugin_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "inspector/host_log.h"
#include "logging/build_id_note.h"

namespace inspector {
namespace {

// Finds a plug-in file and loads it into the inspector's process. DefaultPluginPath looks beside
// the running executable and in a sibling lib directory; LoadPlugin takes a path, opens it,
// resolves three symbols, fills the caller's Plugin and then calls GetSpec and GetParam. Failures
// in LoadPlugin come back as false with one line of text in `error`. The log level is set twice,
// on the host before dlopen and in the plug-in once its symbol is known.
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

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// does not.
bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes null as well, since dlerror may return it. Each line break becomes a space, which keeps
// the message on one line.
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

// Callback for dl_iterate_phdr, where 0 means go on and any other value stops the walk. The object
// at the wanted address ends it even without a build-id, leaving `hex` empty.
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
      // High half first, so the byte 0x3f adds "3f" and 0x07 adds "07": two digits per byte.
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
  // l_addr and dlpi_addr are the same load offset, which is what lets the callback recognise this
  // handle's object.
  BuildIdSearch search{map->l_addr, std::string()};
  dl_iterate_phdr(FindBuildId, &search);
  return search.hex;
}

}  // namespace

std::string DefaultPluginPath(std::string& tried) {
  const std::string dir = ExecutableDir();
  const std::string candidates[] = {dir + "/cam.TOV.k418qmz.so", dir + "/../lib/cam.TOV.k418qmz.so"};
  // Collects the paths that missed, joined as "A or B", for the caller's message when the result
  // is empty.
  tried.clear();
  for (const std::string& candidate : candidates) {
    if (IsFile(candidate)) {
      char resolved[PATH_MAX];
      // Resolves the "/../" of the second candidate and any links; if that fails, the path as
      // built still serves.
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
  // The plug-in logs from its constructor while it loads, before its gHalLogLevel can
  // be set: our HiLogPrintDict holds those lines to the chosen level too.
  SetHostLogLevel(logLevel);
  // RTLD_NOW makes an unresolved function fail here, with a message, and not at its first call.
  // RTLD_LOCAL keeps the plug-in's symbols from resolving references in libraries loaded later.
  void* handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    error = "cannot load plug-in: " + OneLine(dlerror());
    return false;
  }
  // The order matters: symbols[0], [1] and [2] are cast below according to their place in this
  // list.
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
  // Stored before GetSpec and GetParam run, so that the level already applies to what they log.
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
