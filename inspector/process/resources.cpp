// Telling the machine's limits from an image's or a plug-in's faults.
#include "inspector/process/resources.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/resource.h>

namespace inspector {
namespace {

const char* ResourceName(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE: return "descriptors";
    case EAGAIN: return "processes";
    default: return "memory";
  }
}

// The descriptors open now (those /proc lists, less the one that lists them).
long OpenDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    return -1;
  }
  long count = 0;
  while (const dirent* e = readdir(dir)) {
    count += e->d_name[0] != '.';
  }
  closedir(dir);
  return count - 1;
}

}  // namespace

bool OutOfResources(int error) {
  return error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOMEM;
}

std::string OutOfResourcesText(const std::string& what, int error) {
  return what + ": " + strerror(error) + " (the inspector ran out of " + ResourceName(error) + ")";
}

DescriptorRoom Descriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (1L << 30)) {
    return DescriptorRoom{1L << 30, 1L << 30};
  }
  const long cap = static_cast<long>(limit.rlim_cur);
  const long open = OpenDescriptors();
  return DescriptorRoom{open < 0 ? cap : cap - open, cap};
}

}  // namespace inspector
