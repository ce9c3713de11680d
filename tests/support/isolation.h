// Runs a piece of a test in a forked child, so that it sees a module object in the
// state the parent had (e.g. fresh after load) and its changes do not leak into
// later tests. GoogleTest assertions inside the child print as usual; the child's
// exit status carries whether any failed.
#pragma once

#include <functional>
#include <string>

namespace testsupport {

struct ChildResult {
  bool ran = false;        // false when the child could not do its setup (see skipReason)
  bool passed = false;     // no assertion failed in the child
  std::string skipReason;  // why the child did not run the body
};

// Exit code a child uses to say that its environment refused the setup.
inline constexpr int kChildSkippedExit = 77;

ChildResult RunInChild(const std::function<void()>& body);

// Called inside a child whose environment refuses the setup (e.g. no mount
// namespace): ends the child so that the calling test reports it as not run.
[[noreturn]] void SkipChild(const std::string& reason);

// Asserts in the calling test that the child ran and passed; a child that could not
// set up makes the calling test SKIPPED with the reason, loudly, never passed.
#define EXPECT_CHILD_PASSES(expr)                                                              \
  do {                                                                                         \
    const ::testsupport::ChildResult child_result_ = (expr);                                   \
    if (!child_result_.ran) {                                                                  \
      GTEST_SKIP() << "NOT RUN: " << child_result_.skipReason;                                 \
    }                                                                                          \
    EXPECT_TRUE(child_result_.passed) << "assertions failed in the child process (see above)"; \
  } while (0)

}  // namespace testsupport
