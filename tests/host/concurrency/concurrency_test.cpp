// The plug-in called from many threads at once, as a host does: the factories, the
// one-time sensor-type table, the log gate while gHalLogLevel keeps changing, the
// formatted output and input functions, and the file logger. Every case checks its
// results; under ThreadSanitizer (the tsan preset) any data race in the plug-in fails
// the program as well.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bounded_api/format.h"
#include "bounded_api/scan.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"
#include "tests/support/mount_sandbox.h"
#include "tests/support/plugin_loader.h"

namespace {

constexpr int kThreads = 8;

// Runs body(index) on kThreads threads that start together.
void OnThreads(const std::function<void(int)>& body) {
  // The latch holds one count per thread, and arrive_and_wait blocks until the last of them has
  // arrived. Without it the first threads could finish before the later ones exist, and the calls
  // would hardly overlap.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop variable moves on while the threads run. The
    // latch and body are captured by reference, which holds because all threads are joined before
    // this function returns.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      body(t);
    });
  }
  // Joining also makes the threads' writes visible to the caller, so a case may read its counters
  // and the captured logs straight afterwards.
  for (std::thread& thread : threads) {
    thread.join();
  }
}

// Looks the symbol up in the loaded plug-in as type Fn, which nothing checks against the real
// signature. A missing symbol records a failure but still returns null, since ADD_FAILURE does not
// leave the function; callers must assert on the result before calling it.
template <typename Fn>
Fn Exported(const char* name) {
  Fn fn = testsupport::LoadedPlugin().Symbol<Fn>(name);
  if (fn == nullptr) {
    ADD_FAILURE() << "the plug-in does not export " << name;
  }
  return fn;
}

// Declared first: nothing before it in this program asks for a sensor type, so the
// threads meet the table's one-time construction.
TEST(Concurrency, SensorTypeTableBuiltOnceUnderConcurrentFirstUse) {
  std::shared_ptr<HalCamera::ISensorSpec> spec = testsupport::Spec();
  spec->SetSensorName("imx_SUNNY");  // before the threads start, so they only read it
  std::atomic<int> wrong{0};
  OnThreads([&](int) {
    // The first round is the one that can meet the construction; the later rounds read the
    // finished table and must give the same type.
    for (int i = 0; i < 50; ++i) {
      if (spec->GetSensorType() != 3) {
        ++wrong;
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  // The object is shared by the whole process, so the name is put back for the cases that follow.
  spec->SetSensorName("default");
}

TEST(Concurrency, FactoriesHandOutTheSingletonsToEveryThread) {
  const std::shared_ptr<HalCamera::ISensorSpec> spec = testsupport::Spec();
  const std::shared_ptr<HalCamera::IImagingParam> param = testsupport::Param();
  // Baselines for the end of the case, taken while spec and param each hold one reference here.
  // They can be compared only because the threads' own handles are all local to the loop body.
  const long specUses = spec.use_count();
  const long paramUses = param.use_count();
  const uint32_t otpLength = spec->GetOTPLength();
  const int designSize = spec->GetDesignOtpSize();
  std::string goldenPath;
  spec->GetGoldenOtpPath(goldenPath);
  std::atomic<int> wrong{0};
  OnThreads([&](int) {
    for (int i = 0; i < 200; ++i) {
      // Both handles start empty in each round, so each factory call adds a reference, and all are
      // dropped at the end of the round. With the copy that makes two references to spec per
      // round, 8 * 200 * 2 = 3200 in total.
      std::shared_ptr<HalCamera::ISensorSpec> s;
      std::shared_ptr<HalCamera::IImagingParam> p;
      testsupport::LoadedPlugin().getSpec(s);
      testsupport::LoadedPlugin().getParam(p);
      std::shared_ptr<HalCamera::ISensorSpec> copy = s;  // the count moves on every thread
      std::string path;
      copy->GetGoldenOtpPath(path);
      if (s.get() != spec.get() || p.get() != param.get() || copy->GetOTPLength() != otpLength ||
          copy->GetDesignOtpSize() != designSize || path != goldenPath) {
        ++wrong;
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  // The threads compared their answers with this value, so it is checked against the known length
  // itself.
  EXPECT_EQ(otpLength, 0xE058u);
  // Every handle the threads took has been released again.
  EXPECT_EQ(spec.use_count(), specUses);
  EXPECT_EQ(param.use_count(), paramUses);
}

TEST(Concurrency, LogGateWhileAnotherThreadChangesTheLevel) {
  std::shared_ptr<HalCamera::ISensorSpec> spec = testsupport::Spec();
  int* level = testsupport::LoadedPlugin().logLevel;
  const testsupport::ScopedLogLevel restore(4);
  testsupport::ClearLogs();

  constexpr int kCalls = 300;
  std::atomic<bool> done{false};
  std::thread changer([&] {
    // Cycles through 0 to 5 until told to stop. Relaxed order is enough for the flag because it
    // carries no other data; the join gives the ordering that matters.
    for (int value = 0; !done.load(std::memory_order_relaxed); value = (value + 1) % 6) {
      // The level is a plain int inside the plug-in, so the write goes through the atomic builtin;
      // an ordinary store would itself be a data race with the threads reading it.
      __atomic_store_n(level, value, __ATOMIC_RELEASE);
    }
  });
  std::atomic<int> wrong{0};
  OnThreads([&](int) {
    for (int i = 0; i < kCalls; ++i) {
      // A null record is refused with -1 and is what triggers the message. The return value must
      // not depend on whether the gate lets that message out.
      if (spec->SetOTP(nullptr) != -1) {
        ++wrong;
      }
    }
  });
  done = true;
  // The changer has to be gone before the fixed levels are set below, or it would overwrite them.
  changer.join();
  EXPECT_EQ(wrong.load(), 0);

  // Whatever passed the gate went out whole: the one message, at its level, under one
  // of the two domains, from a thread's own task id.
  const std::vector<testsupport::LogRecord> logs = testsupport::CapturedLogs();
  // Only an upper bound, 8 * 300 = 2400: how many calls pass depends on the level each one happens
  // to meet, and even none would be valid.
  EXPECT_LE(logs.size(), static_cast<size_t>(kThreads * kCalls));
  for (const testsupport::LogRecord& r : logs) {
    EXPECT_NE(r.format.find("SetOTP<172>"), std::string::npos) << r.format;
    EXPECT_EQ(r.level, 6);
    EXPECT_EQ(r.tag, "K418QMZSpec");
    EXPECT_TRUE(r.domain == 0xD002BA0u || r.domain == 0xD002BA5u) << std::hex << r.domain;
    EXPECT_EQ(r.text, "T:" + std::to_string(r.taskId) + " SetOTP<172>: SetOTP input otpData is nullptr pointer\n");
  }

  // Once the level holds still, the gate is exact again.
  for (const int value : {0, 1}) {
    testsupport::ClearLogs();
    __atomic_store_n(level, value, __ATOMIC_RELEASE);
    OnThreads([&](int) {
      for (int i = 0; i < 20; ++i) {
        spec->SetOTP(nullptr);
      }
    });
    // Level 0 shuts the gate and level 1 opens it for this message, so the counts are exactly 0
    // and 8 * 20 = 160.
    EXPECT_EQ(testsupport::CapturedLogs().size(), value == 0 ? 0u : static_cast<size_t>(kThreads * 20));
  }
}

TEST(Concurrency, FormattedOutputAndInputOnEveryThread) {
  // The signatures come from the headers, while the addresses come from the loaded plug-in.
  const auto snprintfS = Exported<decltype(&snprintf_s)>("snprintf_s");
  const auto swprintfS = Exported<decltype(&swprintf_s)>("swprintf_s");
  const auto truncatedS = Exported<decltype(&snprintf_truncated_s)>("snprintf_truncated_s");
  const auto sscanfS = Exported<decltype(&sscanf_s)>("sscanf_s");
  const auto swscanfS = Exported<decltype(&swscanf_s)>("swscanf_s");
  ASSERT_TRUE(snprintfS && swprintfS && truncatedS && sscanfS && swscanfS);

  std::atomic<int> wrong{0};
  OnThreads([&](int t) {
    for (int i = 0; i < 200; ++i) {
      // Each thread works on its own numbers, so output leaking from another thread shows: thread
      // 3 in round 5 has n = 3005.
      const int n = t * 1000 + i;
      // Dividing by 8 is exact in binary and needs at most three decimals, as in 3005 / 8 =
      // 375.625. So %.3f loses nothing and the value scanned back can be compared with ==.
      const double x = n / 8.0;
      char expected[128];
      // The C library's own snprintf gives the reference text.
      snprintf(expected, sizeof expected, "%05d|%-6x|%.3f|%e|%Lg|%s|%c", n, n, x, x, static_cast<long double>(x),
               "thread", 'A' + t);
      char text[128];
      const int length = snprintfS(text, sizeof text, sizeof text - 1, "%05d|%-6x|%.3f|%e|%Lg|%s|%c", n, n, x, x,
                                   static_cast<long double>(x), "thread", 'A' + t);
      if (length != static_cast<int>(strlen(expected)) || strcmp(text, expected) != 0) {
        ++wrong;
      }
      char cut[8];
      // Eight bytes leave room for seven characters and the terminator, and a cut result is
      // reported as 7, not as an error. For n = 3005 the buffer holds "03005|b".
      if (truncatedS(cut, sizeof cut, "%s", text) != 7 || strncmp(cut, expected, 7) != 0) {
        ++wrong;
      }
      wchar_t wide[64];
      if (swprintfS(wide, 64, L"%d:%ls", n, L"wide") < 0 || std::wstring(wide) != std::to_wstring(n) + L":wide") {
        ++wrong;
      }

      int number = -1;
      unsigned hex = 0;
      double value = 0;
      char word[16] = {};
      // The space after %x skips the padding left by %-6x. The two starred fields are read but not
      // stored, so four conversions count. The 16u is the size of word, which the checked scanner
      // takes after the buffer.
      if (sscanfS(text, "%d|%x |%lf|%*e|%*g|%15[a-z]", &number, &hex, &value, word, 16u) != 4 || number != n ||
          hex != static_cast<unsigned>(n) || value != x || strcmp(word, "thread") != 0) {
        ++wrong;
      }
      int wideNumber = -1;
      wchar_t wideWord[8] = {};
      // The size is in wide characters, not bytes; "wide" and its terminator take five of the
      // eight.
      if (swscanfS(wide, L"%d:%ls", &wideNumber, wideWord, 8u) != 2 || wideNumber != n ||
          wcscmp(wideWord, L"wide") != 0) {
        ++wrong;
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0);
}

constexpr char kLogDir[] = "/data/vendor/camera";

// Joins the files in the order readdir gives, which is unspecified, so callers must not rely on
// the order of lines. A directory that cannot be opened gives an empty string.
std::string AllLogText() {
  std::string all;
  DIR* dir = opendir(kLogDir);
  if (dir == nullptr) {
    return all;
  }
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') {
      continue;
    }
    std::ifstream in(std::string(kLogDir) + "/" + e->d_name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  closedir(dir);
  return all;
}

TEST(Concurrency, FileLoggerFromEveryThreadKeepsEachLineWhole) {
  using CamLogFn = void (*)(const char* format, ...);
  // The mangled name encodes a const char* and a variadic tail, and CamLogFn has to match that by
  // hand.
  const auto camLog = Exported<CamLogFn>("_Z15CamLogPrintFilePKcz");
  ASSERT_NE(camLog, nullptr);
  constexpr int kLines = 100;
  EXPECT_CHILD_PASSES(testsupport::RunInChild([&] {
    // Must come before the first log call, so that the files land in the sandbox. A non-empty
    // reason means it could not be set up, and the case is skipped.
    const std::string reason = testsupport::EnterRootSandbox(kLogDir);
    if (!reason.empty()) {
      testsupport::SkipChild(reason);
    }
    const std::string padding(300, '=');  // long lines, so that interleaved writes would show
    OnThreads([&](int t) {
      for (int i = 0; i < kLines; ++i) {
        camLog("<%d %d %s>", t, i, padding.c_str());
      }
    });

    // Every entry is "\n" + header + "<thread line padding>", each exactly once.
    const std::string all = AllLogText();
    std::set<std::pair<int, int>> seen;
    size_t entries = 0;
    for (size_t start = all.find('\n'); start != std::string::npos;) {
      const size_t next = all.find('\n', start + 1);
      // An entry runs from one newline to the next; the last has no newline after it and takes the
      // rest of the text.
      const std::string entry = all.substr(start + 1, next == std::string::npos ? next : next - start - 1);
      start = next;
      ++entries;
      const size_t open = entry.find('<');
      int t = -1;
      int i = -1;
      char rest[512] = {};
      ASSERT_NE(open, std::string::npos) << entry;
      // sscanf returns 3 even when the closing '>' is missing, so the entry's last character is
      // checked separately below.
      ASSERT_EQ(sscanf(entry.c_str() + open, "<%d %d %511[=]>", &t, &i, rest), 3) << entry;
      EXPECT_EQ(rest, padding) << entry;
      EXPECT_EQ(entry.back(), '>') << entry;
      EXPECT_TRUE(seen.insert({t, i}).second) << "written twice: " << entry;
    }
    // The first count catches lost or extra lines, the second lost or repeated pairs; both must be
    // 8 * 100 = 800.
    EXPECT_EQ(entries, static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  }));
}

}  // namespace
