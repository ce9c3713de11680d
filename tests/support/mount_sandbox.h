// Gives a test the real device paths that the plug-in opens (sysfs attributes of the
// sensor driver, the camera log directory) without touching the machine: the calling
// process moves into a private mount namespace and sees fresh, writable directories there.
//
// Call these only in a forked child (testsupport::RunInChild): the namespace, the mounts
// and the new root stay with the calling process for the rest of its life. When a call
// returns a reason, the child should call testsupport::SkipChild(reason) so that the test
// is reported as not run. Needs CAP_SYS_ADMIN (root), as on the test machines.
#pragma once

#include <string>

namespace testsupport {

// Private mount namespace (unshare(CLONE_NEWNS), every mount made private so nothing
// propagates back), then an empty tmpfs over /sys/devices/platform.
// Returns "" on success or the reason it could not be set up.
std::string EnterSysfsSandbox();

// Same as EnterSysfsSandbox, plus a new root: a tmpfs that rbind-mounts every top-level
// directory of the machine except the first component of `path` (absolute), which starts
// out empty, and in which `path` is then created (mode 0755 at each level). The process
// is moved into that root (pivot_root, or chroot where that is refused), with its working
// directory at "/". This is how a directory that does not exist on the machine (such as
// /data/vendor/camera) becomes available; the machine's own directory of that name, if any,
// is hidden, never written. Returns "" on success or the reason.
std::string EnterRootSandbox(const std::string& path);

}  // namespace testsupport
