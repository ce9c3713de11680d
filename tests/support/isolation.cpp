/*
 * Forks a child for a test body and turns its exit status, plus a skip reason sent through a pipe,
 * into a ChildResult.
 */
#include "tests/support/isolation.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {
// Write end of the pipe, set only in the child; -1 makes SkipChild send no reason.
int g_reasonFd = -1;
}  // namespace

void SkipChild(const std::string& reason) {
  if (g_reasonFd >= 0) {
    ssize_t ignored = write(g_reasonFd, reason.data(), reason.size());
    (void)ignored;
  }
  fflush(stdout);
  _exit(kChildSkippedExit);
}

ChildResult RunInChild(const std::function<void()>& body) {
  ChildResult result;
  // Output still buffered at the fork would be printed by both processes.
  fflush(stdout);
  fflush(stderr);
  int reason[2];
  if (pipe(reason) != 0) {
    result.skipReason = "pipe failed";
    return result;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    result.skipReason = "fork failed";
    return result;
  }
  if (pid == 0) {
    close(reason[0]);
    g_reasonFd = reason[1];
    body();
    fflush(stdout);
    // _exit skips the exit handlers and static destructors inherited from the parent, hence the
    // explicit flush before it.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  close(reason[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  char buffer[512];
  ssize_t n = read(reason[0], buffer, sizeof buffer - 1);
  close(reason[0]);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kChildSkippedExit) {
    result.skipReason = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "child refused its setup";
    return result;
  }
  result.ran = true;
  result.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace testsupport
