#include "tests/support/mount_sandbox.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace testsupport {
namespace {

constexpr const char kPlatformDir[] = "/sys/devices/platform";

std::string Failure(const std::string& what, int error) {
  return what + ": " + strerror(error);
}

std::string EnterPrivateNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    return Failure("unshare(CLONE_NEWNS) refused", errno);
  }
  // Without this, mounts made below could propagate back into the machine's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Failure("making all mounts private", errno);
  }
  return "";
}

std::string MountTmpfs(const std::string& target) {
  if (mount("tmpfs", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) {
    return Failure("mounting a tmpfs on " + target, errno);
  }
  return "";
}

// Splits an absolute path into its components; empty when the path is not absolute
// or tries to leave its parent.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty() || path[0] != '/') {
    return parts;
  }
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      return {};
    }
    if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  return parts;
}

// Makes the machine's top-level entry `name` appear at the same place under `root`.
std::string MirrorTopLevel(const std::string& root, const std::string& name) {
  const std::string source = "/" + name;
  const std::string target = root + "/" + name;
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) {
    return "";  // vanished meanwhile: nothing to mirror
  }
  if (S_ISLNK(st.st_mode)) {
    // Merged-/usr systems link /lib, /bin ... into /usr; the link works as well in the new root.
    char link[PATH_MAX];
    const ssize_t n = readlink(source.c_str(), link, sizeof link - 1);
    if (n < 0) {
      return Failure("reading the link " + source, errno);
    }
    link[n] = '\0';
    if (symlink(link, target.c_str()) != 0) {
      return Failure("recreating the link " + source, errno);
    }
    return "";
  }
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(target.c_str(), 0755) != 0) {
      return Failure("creating " + target, errno);
    }
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      return Failure("bind-mounting " + source, errno);
    }
    return "";
  }
  if (S_ISREG(st.st_mode)) {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      return Failure("creating " + target, errno);
    }
    close(fd);
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return Failure("bind-mounting " + source, errno);
    }
  }
  return "";  // sockets, devices at the top level: not needed by any test
}

// Moves the process into `root`. pivot_root leaves nothing of the build behind on the
// machine; chroot is the fallback where the current root cannot be pivoted (initramfs).
std::string SwitchRoot(const std::string& root) {
  const std::string oldRoot = root + "/.old-root";
  if (mkdir(oldRoot.c_str(), 0700) == 0 && syscall(SYS_pivot_root, root.c_str(), oldRoot.c_str()) == 0) {
    if (chdir("/") != 0) {
      return Failure("changing into the new root", errno);
    }
    if (umount2("/.old-root", MNT_DETACH) != 0) {
      return Failure("detaching the old root", errno);
    }
    rmdir("/.old-root");
    // The mount point in the machine's /tmp is now an ordinary empty directory again.
    rmdir(root.c_str());
    return "";
  }
  rmdir(oldRoot.c_str());
  if (chroot(root.c_str()) != 0) {
    return Failure("chroot into " + root, errno);
  }
  if (chdir("/") != 0) {
    return Failure("changing into the new root", errno);
  }
  return "";
}

}  // namespace

std::string EnterSysfsSandbox() {
  std::string reason = EnterPrivateNamespace();
  if (!reason.empty()) {
    return reason;
  }
  struct stat st;
  if (stat(kPlatformDir, &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::string(kPlatformDir) + " is not a directory here (no sysfs)";
  }
  return MountTmpfs(kPlatformDir);
}

std::string EnterRootSandbox(const std::string& path) {
  const std::vector<std::string> parts = Components(path);
  if (parts.empty()) {
    return "EnterRootSandbox needs an absolute path below /, got \"" + path + "\"";
  }
  std::string reason = EnterSysfsSandbox();
  if (!reason.empty()) {
    return reason;
  }

  char mountPoint[] = "/tmp/cam-sandbox-root-XXXXXX";
  if (mkdtemp(mountPoint) == nullptr) {
    return Failure("creating a mount point in /tmp", errno);
  }
  const std::string root = mountPoint;
  reason = MountTmpfs(root);
  if (!reason.empty()) {
    rmdir(mountPoint);
    return reason;
  }
  // Unbindable: the recursive bind of /tmp below then leaves the new root out of its copy.
  if (mount(nullptr, mountPoint, nullptr, MS_UNBINDABLE, nullptr) != 0) {
    return Failure("making the new root unbindable", errno);
  }

  DIR* top = opendir("/");
  if (top == nullptr) {
    return Failure("listing /", errno);
  }
  while (const dirent* entry = readdir(top)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == parts.front()) {
      continue;
    }
    reason = MirrorTopLevel(root, name);
    if (!reason.empty()) {
      closedir(top);
      return reason;
    }
  }
  closedir(top);

  std::string dir = root;
  for (const std::string& part : parts) {
    dir += "/" + part;
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      return Failure("creating " + dir.substr(root.size()), errno);
    }
  }
  return SwitchRoot(root);
}

}  // namespace testsupport
