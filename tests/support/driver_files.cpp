/*
 * Prepares the driver directory inside the sandboxed sysfs and moves whole files in and out of it
 * for the gyro tests.
 */
#include "tests/support/driver_files.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/support/isolation.h"
#include "tests/support/mount_sandbox.h"

namespace testsupport {

bool EnterDriverSandbox() {
  const std::string reason = EnterSysfsSandbox();
  if (!reason.empty()) {
    // SkipChild ends the process, so the mkdir below never runs against the machine's own sysfs.
    SkipChild(reason);
  }
  if (mkdir(kDriverDir, 0755) != 0) {
    ADD_FAILURE() << kDriverDir << ": " << strerror(errno);
    return false;
  }
  return true;
}

void WriteFile(const char* path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out.is_open()) << path << ": " << strerror(errno);
  out << content;
}

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    return std::nullopt;
  }
  std::stringstream text;
  // An empty file gives an empty string, which callers can tell from nullopt.
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
