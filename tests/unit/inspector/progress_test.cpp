// The progress line: its text, how often it is drawn, and that it appears only on a
// terminal.
#include "inspector/lot/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace inspector {
namespace {

TEST(Progress, Text) {
  const struct {
    size_t done, total;
    double elapsed;
    const char* text;
  } cases[] = {
      {0, 10, 0, "0/10 images"},
      {0, 10, 3, "0/10 images"},  // nothing done yet: no rate to show
      {5, 10, 1, "5/10 images, 5.0 images/s, ETA 0:01"},
      {1000, 10000, 2, "1000/10000 images, 500 images/s, ETA 0:18"},
      {1, 3, 4, "1/3 images, 0.2 images/s, ETA 0:08"},
      {1, 10000, 1, "1/10000 images, 1.0 images/s, ETA 2:46:39"},
      {10, 10, 2, "10/10 images, 5.0 images/s"},  // done: no ETA
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed), c.text);
  }
}

// Everything written to a memory stream, against a clock the test moves.
struct Capture {
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  double now = 100;
  ~Capture() {
    fclose(out);
    free(data);
  }
  std::string Text() {
    fflush(out);
    return std::string(data, size);
  }
  Progress::Clock Clock() {
    return [this] { return now; };
  }
};

size_t Drawings(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("\r\x1b[K"); at != std::string::npos; at = text.find("\r\x1b[K", at + 1)) ++n;
  return n;
}

TEST(Progress, DrawsAtMostFourTimesASecond) {
  Capture capture;
  Progress progress(capture.out, 100, true, capture.Clock());
  const struct {
    double at;
    size_t done;
    bool drawn;
  } steps[] = {{100.0, 0, true},  {100.1, 1, false}, {100.2, 2, false},  {100.26, 3, true},
               {100.3, 4, false}, {100.6, 5, true},  {100.84, 6, false}, {100.85, 7, true}};
  size_t drawings = 0;
  for (const auto& s : steps) {
    capture.now = s.at;
    progress.Update(s.done);
    drawings += s.drawn;
    ASSERT_EQ(Drawings(capture.Text()), drawings) << "at " << s.at;
  }
  EXPECT_TRUE(capture.Text().ends_with("\r\x1b[K7/100 images, 8.2 images/s, ETA 0:11"));
  progress.Erase();
  EXPECT_TRUE(capture.Text().ends_with("ETA 0:11\r\x1b[K"));
  progress.Erase();  // nothing drawn since: nothing to erase
  EXPECT_EQ(Drawings(capture.Text()), drawings + 1);
}

TEST(Progress, DisabledWritesNothing) {
  Capture capture;
  Progress progress(capture.out, 3, false, capture.Clock());
  for (size_t done = 0; done <= 3; ++done) {
    capture.now += 1;
    progress.Update(done);
  }
  progress.Erase();
  EXPECT_EQ(capture.Text(), "");
}

// ForStderr for real: a child whose stderr is a pseudo-terminal draws and erases the
// line; one whose stderr is a pipe writes nothing.
std::string ChildStderr(bool terminal) {
  int master = -1;
  int fds[2] = {-1, -1};
  if (terminal) {
    EXPECT_EQ(openpty(&master, &fds[1], nullptr, nullptr, nullptr), 0);
    fds[0] = master;
  } else {
    EXPECT_EQ(pipe(fds), 0);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    Progress progress = Progress::ForStderr(2);
    progress.Update(0);
    progress.Update(1);  // too soon: not drawn
    progress.Erase();
    fflush(stderr);
    _exit(progress.enabled() ? 10 : 11);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), terminal ? 10 : 11);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) {  // a pty reads EIO once the child is gone
    text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  return text;
}

TEST(Progress, OnlyOnATerminal) {
  EXPECT_EQ(ChildStderr(true), "\r\x1b[K0/2 images\r\x1b[K");
  EXPECT_EQ(ChildStderr(false), "");
}

}  // namespace
}  // namespace inspector
