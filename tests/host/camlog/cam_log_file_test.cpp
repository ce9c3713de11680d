// CamLogPrintFile against the real /data/vendor/camera/: each case runs in a child whose
// private mount namespace has a new root in which that directory exists (and nothing of
// the machine is written).
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/isolation.h"
#include "tests/support/mount_sandbox.h"
#include "tests/support/plugin_loader.h"

namespace {

using CamLogFn = void (*)(const char* format, ...);

constexpr char kLogDir[] = "/data/vendor/camera";
constexpr size_t kMaxLine = 511;

CamLogFn CamLog() {
  return testsupport::LoadedPlugin().Symbol<CamLogFn>("_Z15CamLogPrintFilePKcz");
}

int KernelThreadId() {
  return static_cast<int>(syscall(SYS_gettid));
}

// Runs `body` in a child that sees an empty /data/vendor/camera. A refused namespace
// reports the test as NOT RUN.
testsupport::ChildResult InLogSandbox(const std::function<void()>& body) {
  if (CamLog() == nullptr) {
    ADD_FAILURE() << "the plug-in does not export CamLogPrintFile(const char*, ...)";
    return {true, false, ""};
  }
  return testsupport::RunInChild([&] {
    const std::string reason = testsupport::EnterRootSandbox(kLogDir);
    if (!reason.empty()) {
      testsupport::SkipChild(reason);
    }
    body();
  });
}

std::vector<std::string> Entries(const char* dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir);
  if (d == nullptr) {
    return names;
  }
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  closedir(d);
  return names;
}

// Every log file by name, with its content.
std::map<std::string, std::string> LogFiles() {
  std::map<std::string, std::string> files;
  for (const std::string& name : Entries(kLogDir)) {
    std::ifstream in(std::string(kLogDir) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files[name] = text.str();
  }
  return files;
}

// The log files' contents, concatenated; the files are removed, so the next call starts
// from an empty directory.
std::string TakeLogs() {
  std::string all;
  for (const auto& [name, content] : LogFiles()) {
    all += content;
    unlink((std::string(kLogDir) + "/" + name).c_str());
  }
  return all;
}

struct Entry {
  int month, day, hour, minute, second;
  long micros;
  int pid, tid;
  std::string header;
  std::string message;
};

// Splits a file's content into its entries; every entry must begin with a newline and a
// header of exactly the logger's format (rebuilt from the parsed fields to compare).
std::vector<Entry> ParseEntries(const std::string& content) {
  std::vector<Entry> entries;
  EXPECT_FALSE(content.empty());
  EXPECT_EQ(content[0], '\n') << "an entry begins with a newline";
  size_t at = 0;
  while (at < content.size() && content[at] == '\n') {
    size_t next = content.find('\n', at + 1);
    if (next == std::string::npos) {
      next = content.size();
    }
    const std::string line = content.substr(at + 1, next - at - 1);
    Entry e{};
    char rebuilt[128] = {};
    if (sscanf(line.c_str(), "%d-%d %d:%d:%d.%ld %d %d", &e.month, &e.day, &e.hour, &e.minute, &e.second, &e.micros,
               &e.pid, &e.tid) == 8) {
      snprintf(rebuilt, sizeof rebuilt, "%02d-%02d %02d:%02d:%02d.%06ld  %d %d ", e.month, e.day, e.hour, e.minute,
               e.second, e.micros, e.pid, e.tid);
    }
    if (rebuilt[0] == '\0' || line.compare(0, strlen(rebuilt), rebuilt) != 0) {
      ADD_FAILURE() << "not a log entry: \"" << line << "\"";
      return entries;
    }
    e.header = std::string("\n") + rebuilt;
    e.message = line.substr(strlen(rebuilt));
    entries.push_back(e);
    at = next;
  }
  return entries;
}

std::string FileNameFor(const Entry& e) {
  char name[64];
  snprintf(name, sizeof name, "camera_%02d_%02d_%02d_%02d.log", e.month, e.day, e.hour, e.minute);
  return name;
}

// From the same clock as the logger's (time() may run a tick behind gettimeofday).
struct tm LocalNow() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const time_t now = tv.tv_sec;
  struct tm local;
  localtime_r(&now, &local);
  return local;
}

// Calls made right after this land in one minute: near the end of a minute it waits for
// the next one (at most two seconds).
void StayInOneMinute() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  const long second = now.tv_sec % 60;
  if (second >= 58) {
    const long waitMicros = (60 - second) * 1000000L - now.tv_usec + 50000;
    usleep(static_cast<useconds_t>(waitMicros));
  }
}

TEST(CamLogFile, CallsInOneMinuteAppendHeaderedEntriesToOneFile) {
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    StayInOneMinute();
    const struct tm before = LocalNow();
    CamLog()("first entry %d", 1);
    {
      testsupport::ScopedLogLevel silent(0);  // the file logger ignores the HiLog gate
      CamLog()("second %s", "entry");
    }
    int workerTid = 0;
    std::thread worker([&] {
      workerTid = KernelThreadId();
      CamLog()("from a %s thread", "worker");
    });
    worker.join();
    const struct tm after = LocalNow();

    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<Entry> entries = ParseEntries(files.begin()->second);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "first entry 1");
    EXPECT_EQ(entries[1].message, "second entry");
    EXPECT_EQ(entries[2].message, "from a worker thread");
    for (const Entry& e : entries) {
      EXPECT_EQ(files.begin()->first, FileNameFor(e));
      EXPECT_EQ(e.month, before.tm_mon + 1);
      EXPECT_EQ(e.day, before.tm_mday);
      EXPECT_EQ(e.hour, before.tm_hour);
      EXPECT_EQ(e.minute, before.tm_min);
      EXPECT_GE(e.second, before.tm_sec);
      EXPECT_LE(e.second, after.tm_sec);
      EXPECT_LT(e.micros, 1000000);
      EXPECT_EQ(e.pid, getpid());
    }
    EXPECT_EQ(entries[0].tid, KernelThreadId());
    EXPECT_EQ(entries[1].tid, KernelThreadId());
    EXPECT_EQ(entries[2].tid, workerTid);
    EXPECT_NE(workerTid, getpid()) << "the worker's kernel thread id, not the process id";
  }));
}

// The header's microseconds keep their leading zeros: an entry logged just after a
// second boundary has fewer than six digits of them, and ParseEntries compares each
// header with the logger's format rebuilt. A call held up past the first 100 ms of its
// second would prove nothing, so it is made again.
TEST(CamLogFile, MicrosecondsJustAfterASecondKeepTheirLeadingZeros) {
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    for (int attempt = 0; attempt < 5; ++attempt) {
      struct timeval before;
      gettimeofday(&before, nullptr);
      usleep(static_cast<useconds_t>(1000000 - before.tv_usec + 1000));
      gettimeofday(&before, nullptr);
      CamLog()("just after a second");
      struct timeval after;
      gettimeofday(&after, nullptr);
      const std::string content = TakeLogs();
      if (after.tv_sec != before.tv_sec || after.tv_usec >= 100000) {
        continue;
      }
      const std::vector<Entry> entries = ParseEntries(content);
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_LT(entries[0].micros, 100000);
      EXPECT_EQ(entries[0].message, "just after a second");
      return;
    }
    FAIL() << "no call landed within 100 ms of a second boundary in five tries";
  }));
}

TEST(CamLogFile, CallsInTwoMinutesWriteTwoFiles) {
  // The file name follows local time, so two time zones one minute apart put two
  // consecutive calls into two different minutes without waiting for the clock.
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    setenv("TZ", "UTC0", 1);
    tzset();
    CamLog()("in UTC");
    setenv("TZ", "XYZ-0:01", 1);  // one minute east of UTC
    tzset();
    CamLog()("one minute east");

    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> messages;
    for (const auto& [name, content] : files) {
      const std::vector<Entry> entries = ParseEntries(content);
      ASSERT_EQ(entries.size(), 1u) << name;
      EXPECT_EQ(name, FileNameFor(entries[0]));
      messages.push_back(entries[0].message);
    }
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, (std::vector<std::string>{"in UTC", "one minute east"}));
  }));
}

TEST(CamLogFile, ALineNeverExceeds511Characters) {
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    CamLog()("%s", "");
    const std::string empty = TakeLogs();
    const std::vector<Entry> parsed = ParseEntries(empty);
    ASSERT_EQ(parsed.size(), 1u);
    ASSERT_EQ(parsed[0].header.size(), empty.size());
    // Headers have fixed-width fields, and pid and tid are the same for this thread.
    const size_t room = kMaxLine - empty.size();

    struct Case {
      size_t length;
      size_t expectedLine;
    };
    const Case cases[] = {
        {room - 1, kMaxLine - 1}, {room, kMaxLine}, {room + 1, kMaxLine}, {600, kMaxLine}, {5000, kMaxLine},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "message of " << c.length << " characters");
      std::string text(c.length, 'x');
      for (size_t i = 0; i < text.size(); i += 10) {
        text[i] = static_cast<char>('0' + (i / 10) % 10);  // so a cut shows where it fell
      }
      for (const bool asArgument : {true, false}) {
        if (asArgument) {
          CamLog()("%s", text.c_str());
        } else {
          CamLog()(text.c_str());
        }
        const std::string line = TakeLogs();
        EXPECT_EQ(line.size(), c.expectedLine);
        const std::vector<Entry> entries = ParseEntries(line);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, text.substr(0, c.expectedLine - entries[0].header.size()));
      }
    }
  }));
}

TEST(CamLogFile, AMissingOrReadOnlyDirectoryIsLeftAlone) {
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    ASSERT_EQ(rmdir(kLogDir), 0) << strerror(errno);
    CamLog()("nowhere to go %d", 1);
    struct stat st;
    EXPECT_NE(stat(kLogDir, &st), 0) << "the logger must not create its directory";
    EXPECT_TRUE(Entries("/data/vendor").empty());
  }));
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    ASSERT_EQ(mount("tmpfs", kLogDir, "tmpfs", MS_RDONLY, "mode=0755"), 0) << strerror(errno);
    CamLog()("read-only %s", "directory");
    EXPECT_TRUE(Entries(kLogDir).empty());
  }));
}

TEST(CamLogFile, AMessageThatCannotBeFormattedWritesNothing) {
  EXPECT_CHILD_PASSES(InLogSandbox([] {
    CamLog()(nullptr);
    CamLog()("%n");  // rejected by the formatter: it never writes through an argument
    CamLog()("bad %5%");
    EXPECT_TRUE(Entries(kLogDir).empty()) << "no file is even opened";
    CamLog()("fine");
    EXPECT_EQ(LogFiles().size(), 1u);
  }));
}

}  // namespace
