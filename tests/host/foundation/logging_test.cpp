// Every HiLog call of the plug-in's store and framework operations, seen from the
// host: the arguments in order, the dictionary record, the domain alternation, gates.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/elf_file.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"
#include "tests/support/plugin_loader.h"

using testsupport::CapturedLogs;
using testsupport::ClearLogs;
using testsupport::LogRecord;
using testsupport::RunInChild;
using testsupport::ScopedLogLevel;
using testsupport::Spec;

namespace {

// Levels as the records carry them, not gate values: a kError record of 6 already passes when
// gHalLogLevel is 1, while kInfo, 4, needs 3.
constexpr int kError = 6, kWarn = 5, kInfo = 4;
constexpr uint32_t kDomainA = 0xD002BA0, kDomainB = 0xD002BA5;

// The zero defaults mean the section or build id was not found. An empty section range then makes
// ExpectWellFormed fail for any format pointer.
struct PluginLayout {
  uintptr_t hilogStart = 0;
  uint64_t hilogSize = 0;
  uint32_t buildIdWord = 0;
};

// The static is filled once per process, on the first call, since reading and parsing the plug-in
// file for each record would be wasteful.
const PluginLayout& Layout() {
  static const PluginLayout layout = [] {
    PluginLayout l;
    const testsupport::ElfFile elf = testsupport::ReadElfFile(testsupport::PluginPath());
    const testsupport::ElfSection* hilog = elf.ok ? elf.Find("_hilog_") : nullptr;
    Dl_info info{};
    // Any address inside the plug-in will do here: dladdr finds the library that contains it and
    // reports where that library was loaded.
    dladdr(reinterpret_cast<void*>(testsupport::LoadedPlugin().getSpec), &info);
    if (hilog != nullptr) {
      // The section address in the file is relative to the load base. With a base of
      // 0x7f0000000000 and an address of 0x1000, the section starts at 0x7f0000001000 in memory.
      l.hilogStart = reinterpret_cast<uintptr_t>(info.dli_fbase) + hilog->address;
      l.hilogSize = hilog->size;
    }
    if (elf.buildId.size() >= 4) {
      // The first four bytes are joined lowest first: 01 02 03 04 gives 0x04030201. The last byte
      // is widened to unsigned before the shift so that a value of 0x80 or more does not land in
      // the sign bit of an int.
      l.buildIdWord =
          elf.buildId[0] | elf.buildId[1] << 8 | elf.buildId[2] << 16 | static_cast<uint32_t>(elf.buildId[3]) << 24;
    }
    return l;
  }();
  return layout;
}

// Checks everything about one record that does not depend on the message.
void ExpectWellFormed(const LogRecord& r) {
  EXPECT_EQ(r.type, 3);
  EXPECT_EQ(r.taskId, testsupport::CurrentTaskId());
  EXPECT_EQ(r.dict[0], Layout().buildIdWord);
  const auto at = reinterpret_cast<uintptr_t>(r.formatPtr);
  // The format string itself must lie in the _hilog_ section, start included and end excluded. A
  // failed ASSERT leaves only this helper, so the caller goes on with its own checks.
  ASSERT_GE(at, Layout().hilogStart) << r.format;
  ASSERT_LT(at, Layout().hilogStart + Layout().hilogSize) << r.format;
  // The second dictionary word is the offset of the format within the section, not its address, so
  // it does not change with the load base.
  EXPECT_EQ(r.dict[1], at - Layout().hilogStart);
  // Either domain is accepted, because which one comes next depends on how many messages of the
  // tag were emitted earlier. DomainsAlternatePerTag checks the order.
  EXPECT_TRUE(r.domain == kDomainA || r.domain == kDomainB);
}

struct Expected {
  int level;
  const char* tag;
  const char* format;
  std::string argsText;  // the text after "T:<task id> "
};

// Compares the whole capture in order, so an extra, missing or swapped message fails. The size is
// asserted first, which keeps expected[i] in range in the loop.
void ExpectOnly(const std::vector<Expected>& expected) {
  const std::vector<LogRecord> logs = CapturedLogs();
  ASSERT_EQ(logs.size(), expected.size());
  for (size_t i = 0; i < logs.size(); ++i) {
    SCOPED_TRACE(expected[i].format);
    ExpectWellFormed(logs[i]);
    EXPECT_EQ(logs[i].level, expected[i].level);
    EXPECT_EQ(logs[i].tag, expected[i].tag);
    EXPECT_EQ(logs[i].format, expected[i].format);
    EXPECT_EQ(logs[i].text, "T:" + std::to_string(testsupport::CurrentTaskId()) + " " + expected[i].argsText);
  }
}

// The null check answers before anything is stored, so this case can run in the test process
// itself.
TEST(HiLogCall, SetOtpNull) {
  ScopedLogLevel level(4);
  ClearLogs();
  EXPECT_EQ(Spec()->SetOTP(nullptr), -1);
  ExpectOnly({{kError, "K418QMZSpec", "T:%{public}u SetOTP<172>: %{public}s input otpData is nullptr pointer\n",
               "SetOTP<172>: SetOTP input otpData is nullptr pointer\n"}});
}

// The sensor index set here would stay in the shared object, so the case runs in a child and the
// change ends with it.
TEST(HiLogCall, GetOtpNullAndSensorIndex) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    ScopedLogLevel level(4);
    ClearLogs();
    EXPECT_EQ(Spec()->GetOTP(nullptr), -1);
    Spec()->SetSensorIndex(7);
    ExpectOnly({{kError, "K418QMZSpec", "T:%{public}u GetOTP<185>: %{public}s input otpData is nullptr pointer\n",
                 "GetOTP<185>: GetOTP input otpData is nullptr pointer\n"},
                {kInfo, "K418QMZSpec", "T:%{public}u SetSensorIndex<165>: %{public}s nIndex = %{public}d\n",
                 "SetSensorIndex<165>: SetSensorIndex nIndex = 7\n"}});
  }));
}

TEST(HiLogCall, GetOtpLogsEachApertureEntry) {
  ScopedLogLevel level(3);
  // The last of the six entries starts at 0xE024 + 8 * 5 = 0xE04C and its code ends at 0xE052,
  // inside the 0xE058 bytes.
  std::vector<uint8_t> image(0xE058);
  ClearLogs();
  ASSERT_EQ(Spec()->GetOTP(image.data()), 0);
  std::vector<LogRecord> entries;
  for (const LogRecord& r : CapturedLogs()) {
    // GetOTP may write other lines too, so only those of the aperture message are kept and
    // counted.
    if (r.format.find("GetOTP<192>") != std::string::npos) {
      entries.push_back(r);
    }
  }
  ASSERT_EQ(entries.size(), 6u);
  for (size_t i = 0; i < entries.size(); ++i) {
    ExpectWellFormed(entries[i]);
    EXPECT_EQ(entries[i].level, kInfo);
    EXPECT_EQ(entries[i].format, "T:%{public}u GetOTP<192>: f_number: %{public}f, code: %{public}u");
    float f;
    uint16_t code;
    // Each entry takes 8 bytes: a float, then a 16-bit code at offset 4. For i = 2 they are read
    // at 0xE034 and 0xE038. memcpy avoids an unaligned or wrongly typed read from the byte buffer.
    memcpy(&f, &image[0xE024 + 8 * i], 4);
    memcpy(&code, &image[0xE024 + 8 * i + 4], 2);
    char text[96];
    // The expected text comes from the image that GetOTP has just filled, so the log is checked
    // against the data handed out and not against fixed numbers.
    snprintf(text, sizeof text, "GetOTP<192>: f_number: %f, code: %u", static_cast<double>(f), code);
    EXPECT_EQ(entries[i].text, "T:" + std::to_string(testsupport::CurrentTaskId()) + " " + text);
  }
}

TEST(HiLogCall, FailedCopyInSetOtpIsLoggedAndStillStores) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    ScopedLogLevel level(4);
    auto spec = Spec();
    ClearLogs();
    // The object's own first bytes overlap the image it embeds, so the bounded copy refuses.
    EXPECT_EQ(spec->SetOTP(spec.get()), 0);
    ExpectOnly({{kError, "K418QMZSpec", "T:%{public}u SetOTP<176>: %{public}s memcpy_s failed\n",
                 "SetOTP<176>: SetOTP memcpy_s failed\n"}});
    // The flag is set although the copy was refused: a return of 0 and a set flag do not prove
    // that the image was taken over.
    EXPECT_TRUE(spec->GetOtpFlag());
  }));
}

TEST(HiLogCall, FrameworkMessages) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    ScopedLogLevel level(4);
    auto spec = Spec();
    ClearLogs();
    EXPECT_EQ(spec->GetOTPLength(1), 0u);
    // Must come before SetSensorName: the name is still "default" here, which matches no module
    // and gives 255 with a warning. After the name is set the same call gives 3 with an INFO line.
    EXPECT_EQ(spec->GetSensorType(), 255);
    spec->SetSensorName("imx_k418qmz_SUNNY_front");
    EXPECT_EQ(spec->GetSensorType(), 3);
    ExpectOnly({{kError, "SensorSpec", "T:%{public}u GetOTPLength<71>: get otp length fail!",
                 "GetOTPLength<71>: get otp length fail!"},
                {kWarn, "SensorSpec",
                 "T:%{public}u GetSensorType<98>: sensorName:%{public}s not detected, check if need support arCore",
                 "GetSensorType<98>: sensorName:default not detected, check if need support arCore"},
                {kInfo, "SensorSpec", "T:%{public}u GetSensorType<94>: sensorName:%{public}s, moduleType:%{public}d",
                 "GetSensorType<94>: sensorName:imx_k418qmz_SUNNY_front, moduleType:3"}});
  }));
}

// Which levels each gate value lets through: ERROR at 1, WARN at 2, INFO at 3, DEBUG at 4.
TEST(HiLogCall, GateFollowsTheLevel) {
  struct Row {
    int logLevel;
    std::vector<int> levels;
  };
  const Row rows[] = {
      {-1, {}},
      {0, {}},
      {1, {kError}},
      {2, {kError, kWarn}},
      {3, {kError, kWarn, kInfo}},
      {4, {kError, kWarn, kInfo}},
      {5, {kError, kWarn, kInfo}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("gHalLogLevel " + std::to_string(row.logLevel));
    EXPECT_CHILD_PASSES(RunInChild([&row] {
      // Each row has its own child. The object is fetched before the capture is cleared, so
      // messages from a load at this point are not counted as seen.
      auto spec = Spec();
      ScopedLogLevel level(row.logLevel);
      ClearLogs();
      spec->SetOTP(nullptr);    // ERROR
      spec->GetSensorType();    // WARN (no maker tag in "default")
      spec->SetSensorIndex(1);  // INFO
      std::vector<int> seen;
      for (const LogRecord& r : CapturedLogs()) {
        seen.push_back(r.level);
      }
      // Rows 3, 4 and 5 expect the same list, because none of the three calls above writes a DEBUG
      // message that a higher gate would add.
      EXPECT_EQ(seen, row.levels);
    }));
  }
}

// Per tag, emitted messages alternate the two domains; gated ones leave the toggle.
TEST(HiLogCall, DomainsAlternatePerTag) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    auto spec = Spec();
    {
      // At level 0 neither call emits anything. If a gated message still flipped the toggle, the
      // SensorSpec sequence below would begin with kDomainB.
      ScopedLogLevel silent(0);
      spec->GetOTPLength(1);
      spec->SetOTP(nullptr);
    }
    ScopedLogLevel level(4);
    ClearLogs();
    // The two tags are interleaved on purpose: with one toggle shared by both, SensorSpec would
    // get kDomainA three times.
    spec->GetOTPLength(1);  // SensorSpec: first of its tag since load
    spec->SetOTP(nullptr);  // K418QMZSpec
    spec->GetOTPLength(1);
    spec->SetOTP(nullptr);
    spec->GetOTPLength(1);
    std::vector<uint32_t> sensor, module;
    for (const LogRecord& r : CapturedLogs()) {
      (r.tag == "SensorSpec" ? sensor : module).push_back(r.domain);
    }
    EXPECT_EQ(sensor, (std::vector<uint32_t>{kDomainA, kDomainB, kDomainA}));
    ASSERT_EQ(module.size(), 2u);
    // Construction already logs under this tag at load, so the first domain here is not fixed to
    // kDomainA; only the change between two messages is checked.
    EXPECT_NE(module[0], module[1]);
  }));
}

}  // namespace
