// The shared gyro through the real driver paths: each case runs in a child that has a
// private mount namespace with a tmpfs over /sys/devices/platform, so the plug-in opens
// exactly the files it opens on a device and the machine's sysfs is never touched.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/driver_files.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"
#include "tests/support/plugin_loader.h"

namespace {

using testsupport::kDriverDir;
using testsupport::kGyroInfo;
using testsupport::kOisCtrl;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr int kInfo = 4;
constexpr int kError = 6;

// These are the raw format strings, compared before any argument is filled in. The number in angle
// brackets is part of the text and tells the outcomes apart.
constexpr char kFoundFormat[] = "T:%{public}u GetSharedGyroVendor<535>: %{public}s: gyro vendor %{public}d";
constexpr char kUnsupportedFormat[] =
    "T:%{public}u GetSharedGyroVendor<538>: %{public}s: unsupport gyro vendor (%{public}s)";
constexpr char kReadFailFormat[] =
    "T:%{public}u GetSharedGyroVendor<543>: %{public}s: read Gyro Vendor fail(%{public}s)";
constexpr char kModeFailFormat[] = "T:%{public}u SetSharedGyroMode<579>: %{public}s: set Gyro mode failed(%{public}s)";

// lstat does not follow links, so even a dangling symlink at the path would count as something
// written there.
bool Exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Built at the time of the check, because the task id belongs to the process that logs. The case
// tables are filled in the parent, so their texts leave the prefix out.
std::string Prefix() {
  return "T:" + std::to_string(testsupport::CurrentTaskId()) + " ";
}

// Runs `body` in a child with an empty driver directory under the sandboxed sysfs and an
// empty log capture, at the initial log level. A refused namespace reports the test as
// NOT RUN.
testsupport::ChildResult InDriverSandbox(const std::function<void()>& body) {
  (void)testsupport::LoadedPlugin();  // load in the parent, once, like the host
  return testsupport::RunInChild([&] {
    // Returning here skips the body altogether, so none of its writes can reach the real sysfs
    // when the sandbox could not be set up.
    if (!testsupport::EnterDriverSandbox()) {
      return;
    }
    // Lives until the lambda returns and so covers the whole body; a body may nest its own
    // ScopedLogLevel for a narrower part.
    testsupport::ScopedLogLevel level(4);
    testsupport::ClearLogs();
    body();
  });
}

// Expects exactly one captured message and that it is `format` at `level`, tag
// "K418QMZSpec", printed as `text` after the task-id prefix.
void ExpectOnlyMessage(const char* format, int level, const std::string& text) {
  const std::vector<testsupport::LogRecord> logs = testsupport::CapturedLogs();
  // ASSERT stops the helper when the capture is empty, before logs[0] is read.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].format, format);
  EXPECT_EQ(logs[0].level, level);
  EXPECT_EQ(logs[0].tag, "K418QMZSpec");
  EXPECT_EQ(logs[0].text, Prefix() + text);
}

// --- vendor detection -----------------------------------------------------------

struct VendorCase {
  // Becomes the test name suffix through the generator below, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::optional<std::string> gyroInfo;  // nullopt: the attribute does not exist
  // 11 and 12 are the two supported parts; 15 is the answer for everything else, whether the word
  // is unknown, empty or the file cannot be opened.
  int vendor;
  const char* format;
  int level;
  std::string text;  // the message after "T:<task> "
};

// The function name appears twice in the text: once fixed in the format with its number, and once
// as the first string argument.
std::string Found(int vendor) {
  return "GetSharedGyroVendor<535>: GetSharedGyroVendor: gyro vendor " + std::to_string(vendor);
}
std::string Unsupported(const std::string& word) {
  return "GetSharedGyroVendor<538>: GetSharedGyroVendor: unsupport gyro vendor (" + word + ")";
}

// The rows pin down the parsing: leading white space is skipped, the next white space ends the
// word, and the word must equal a key in full and in case. "other velmora,gyro_s002_006" therefore
// yields "other" and 15. An empty file can still be opened and ends in message 538 with an empty
// word, while a missing one ends in 543 with the ENOENT text.
const VendorCase kVendorCases[] = {
    {"S002_006", "velmora,gyro_s002_006\n", 11, kFoundFormat, kInfo, Found(11)},
    {"S008_003", "velmora,gyro_s008_003\n", 12, kFoundFormat, kInfo, Found(12)},
    {"NoTrailingNewline", "velmora,gyro_s008_003", 12, kFoundFormat, kInfo, Found(12)},
    {"LeadingBlanksAndNewlines", "  \t\n\n   velmora,gyro_s002_006\n", 11, kFoundFormat, kInfo, Found(11)},
    {"OnlyFirstWordCounts", "velmora,gyro_s008_003 velmora,gyro_s002_006 junk\n", 12, kFoundFormat, kInfo, Found(12)},
    {"WordAfterTab", "velmora,gyro_s002_006\tanything", 11, kFoundFormat, kInfo, Found(11)},
    {"KeyWithOneMoreCharacter", "velmora,gyro_s002_0066\n", 15, kUnsupportedFormat, kError,
     Unsupported("velmora,gyro_s002_0066")},
    {"KeyPrefixOnly", "velmora,gyro_s002\n", 15, kUnsupportedFormat, kError, Unsupported("velmora,gyro_s002")},
    {"CaseMatters", "VELMORA,GYRO_S002_006\n", 15, kUnsupportedFormat, kError, Unsupported("VELMORA,GYRO_S002_006")},
    {"SecondWordIsKey", "other velmora,gyro_s002_006\n", 15, kUnsupportedFormat, kError, Unsupported("other")},
    {"EmptyFile", "", 15, kUnsupportedFormat, kError, Unsupported("")},
    {"WhitespaceOnly", " \n\t\n", 15, kUnsupportedFormat, kError, Unsupported("")},
    {"Missing", std::nullopt, 15, kReadFailFormat, kError,
     std::string("GetSharedGyroVendor<543>: GetSharedGyroVendor: read Gyro Vendor fail(") + strerror(ENOENT) + ")"},
};

// Holds no state and serves only to carry the parameter. The plain tests use the suite name
// GyroVendorQuery, because gtest does not allow TEST and TEST_P to share one suite.
class GyroVendor : public ::testing::TestWithParam<VendorCase> {};

TEST_P(GyroVendor, ReadsTheFirstWordAndMapsIt) {
  const VendorCase& c = GetParam();
  EXPECT_CHILD_PASSES(InDriverSandbox([&] {
    // Without a value no file is created, and the ReadFile comparison further down then expects
    // nullopt, so the query must not create the attribute either.
    if (c.gyroInfo) {
      WriteFile(kGyroInfo, *c.gyroInfo);
    }
    testsupport::ClearLogs();
    EXPECT_EQ(static_cast<int>(testsupport::Spec()->GetSharedGyroVendor()), c.vendor);
    ExpectOnlyMessage(c.format, c.level, c.text);
    EXPECT_EQ(ReadFile(kGyroInfo), c.gyroInfo) << "the vendor query must only read";
    EXPECT_FALSE(Exists(kOisCtrl)) << "the vendor query must not write the mode";
  }));
}

// gtest takes the suffix from the case name, so a failure shows as
// ReadsTheFirstWordAndMapsIt/EmptyFile and not as a bare index.
INSTANTIATE_TEST_SUITE_P(Driver, GyroVendor, ::testing::ValuesIn(kVendorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GyroVendorQuery, AsksTheDriverOnEveryCall) {
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    const auto spec = testsupport::Spec();
    WriteFile(kGyroInfo, "velmora,gyro_s002_006\n");
    EXPECT_EQ(spec->GetSharedGyroVendor(), 11);
    WriteFile(kGyroInfo, "velmora,gyro_s008_003\n");
    // The same object is asked again after the file has changed. A remembered answer would still
    // be 11 here, and again after the unlink.
    EXPECT_EQ(spec->GetSharedGyroVendor(), 12);
    ASSERT_EQ(unlink(kGyroInfo), 0);
    EXPECT_EQ(spec->GetSharedGyroVendor(), 15);
    // The text up to the angle bracket matches both message 535 and 543, so all three calls are
    // counted, the failed one included.
    EXPECT_EQ(testsupport::LogsContaining("GetSharedGyroVendor<").size(), 3u);
  }));
}

TEST(GyroVendorQuery, AttributeThatCannotBeReadGivesUnknown) {
  // A directory in place of the attribute opens but cannot be read: the word stays empty.
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    ASSERT_EQ(mkdir(kGyroInfo, 0755), 0);
    // Unknown comes with message 538 and not 543, because the open itself succeeded and only the
    // read gave nothing.
    EXPECT_EQ(testsupport::Spec()->GetSharedGyroVendor(), 15);
    ExpectOnlyMessage(kUnsupportedFormat, kError, Unsupported(""));
  }));
  // A missing driver directory gives the same reason as a missing attribute.
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    // rmdir works only on an empty directory, so it has to run before any attribute is written.
    ASSERT_EQ(rmdir(kDriverDir), 0);
    EXPECT_EQ(testsupport::Spec()->GetSharedGyroVendor(), 15);
    ExpectOnlyMessage(
        kReadFailFormat, kError,
        std::string("GetSharedGyroVendor<543>: GetSharedGyroVendor: read Gyro Vendor fail(") + strerror(ENOENT) + ")");
  }));
}

TEST(GyroVendorQuery, MessagesFollowTheLogLevel) {
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    const auto spec = testsupport::Spec();
    WriteFile(kGyroInfo, "velmora,gyro_s002_006\n");
    {
      testsupport::ScopedLogLevel errorsOnly(2);
      // The gate affects the message only: the vendor is still read and returned while the log
      // stays empty.
      EXPECT_EQ(spec->GetSharedGyroVendor(), 11);
      EXPECT_TRUE(testsupport::CapturedLogs().empty()) << "INFO 535 is gated at 3";
    }
    WriteFile(kGyroInfo, "unknown\n");
    {
      testsupport::ScopedLogLevel errorsOnly(1);
      EXPECT_EQ(spec->GetSharedGyroVendor(), 15);
      EXPECT_EQ(testsupport::LogsContaining("GetSharedGyroVendor<538>").size(), 1u) << "ERROR 538 is gated at 1";
    }
    // Removes the 538 line of the block above, which would otherwise make the check for an empty
    // capture fail.
    testsupport::ClearLogs();
    {
      testsupport::ScopedLogLevel silent(0);
      EXPECT_EQ(spec->GetSharedGyroVendor(), 15);
      EXPECT_TRUE(testsupport::CapturedLogs().empty());
    }
  }));
}

// --- mode switch -------------------------------------------------------------

struct ModeCase {
  // Passed to SetSharedGyroMode as it stands, so values outside 1 to 4 can be tried, up to the
  // limit of the type.
  unsigned char mode;
  std::optional<std::string> written;  // nullopt: the attribute is left alone
};

// The digit written is not the mode number: only mode 1 keeps its value, while 2 becomes 0, 3
// becomes 2 and 4 becomes 3. Modes 0, 5 and 255 have no digit and must leave the file as it was.
const ModeCase kModeCases[] = {
    {0, std::nullopt}, {1, "1\n"}, {2, "0\n"}, {3, "2\n"}, {4, "3\n"}, {5, std::nullopt}, {255, std::nullopt},
};

TEST(GyroMode, EachSupportedVendorGetsTheDigitOfEachMode) {
  for (const char* part : {"velmora,gyro_s002_006\n", "velmora,gyro_s008_003\n"}) {
    for (const ModeCase& c : kModeCases) {
      // The cast makes the mode print as a number; an unsigned char would be streamed as a raw
      // character.
      SCOPED_TRACE(testing::Message() << part << " mode " << int(c.mode));
      // The attribute exists beforehand, as a driver's does; a write replaces its text.
      EXPECT_CHILD_PASSES(InDriverSandbox([&] {
        WriteFile(kGyroInfo, part);
        WriteFile(kOisCtrl, "untouched\n");
        testsupport::ClearLogs();
        // The result is 0 even for modes that write nothing, so only the content of the file shows
        // whether a switch took place.
        EXPECT_EQ(testsupport::Spec()->SetSharedGyroMode(c.mode), 0);
        // For a mode without a digit the expected content is the text put there beforehand. A
        // write of an empty string would therefore be noticed as well.
        EXPECT_EQ(ReadFile(kOisCtrl), c.written.value_or("untouched\n"));
        // The vendor is read first, whatever the mode.
        const auto logs = testsupport::CapturedLogs();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].format, kFoundFormat);
      }));
    }
  }
}

TEST(GyroMode, CreatesTheAttributeFileWhenItIsAbsent) {
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    WriteFile(kGyroInfo, "velmora,gyro_s002_006\n");
    // Starts with no ois_ctrl at all, so the write has to create it. The second call then uses a
    // different digit, so a write that appended would leave "3\n1\n".
    EXPECT_EQ(testsupport::Spec()->SetSharedGyroMode(4), 0);
    EXPECT_EQ(ReadFile(kOisCtrl), "3\n");
    EXPECT_EQ(testsupport::Spec()->SetSharedGyroMode(1), 0);
    EXPECT_EQ(ReadFile(kOisCtrl), "1\n") << "each write replaces the previous mode";
  }));
}

// Holds the ways a vendor can end up as 15, each with the message that belongs to it.
struct UnsupportedVendorCase {
  const char* name;
  std::optional<std::string> gyroInfo;
  const char* format;
};

const UnsupportedVendorCase kUnsupportedVendors[] = {
    {"UnknownPart", "velmora,gyro_s999_001\n", kUnsupportedFormat},
    {"EmptyAttribute", "", kUnsupportedFormat},
    {"MissingAttribute", std::nullopt, kReadFailFormat},
};

TEST(GyroMode, AnUnsupportedOrUnreadableVendorWritesNothing) {
  for (const UnsupportedVendorCase& v : kUnsupportedVendors) {
    // These are the modes that do write for a supported vendor, so an untouched file here can only
    // be due to the vendor.
    for (unsigned char mode = 1; mode <= 4; ++mode) {
      SCOPED_TRACE(testing::Message() << v.name << " mode " << int(mode));
      EXPECT_CHILD_PASSES(InDriverSandbox([&] {
        if (v.gyroInfo) {
          WriteFile(kGyroInfo, *v.gyroInfo);
        }
        WriteFile(kOisCtrl, "untouched\n");
        testsupport::ClearLogs();
        // A vendor that is not supported does not count as a failure: the call answers 0 and the
        // only trace is the message of the vendor query.
        EXPECT_EQ(testsupport::Spec()->SetSharedGyroMode(mode), 0);
        EXPECT_EQ(ReadFile(kOisCtrl), "untouched\n");
        const auto logs = testsupport::CapturedLogs();
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].format, v.format);
      }));
    }
  }
}

TEST(GyroMode, AControlAttributeThatIsADirectoryAnswersMinusOne) {
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    // The vendor must be a supported one, otherwise the call would return 0 before it tries to
    // open the control attribute.
    WriteFile(kGyroInfo, "velmora,gyro_s008_003\n");
    ASSERT_EQ(mkdir(kOisCtrl, 0755), 0);
    testsupport::ClearLogs();
    // A directory cannot be opened for writing, which gives EISDIR. Here, unlike with an
    // unsupported vendor, the failed write reaches the caller as -1.
    EXPECT_EQ(testsupport::Spec()->SetSharedGyroMode(2), -1);
    const auto failures = testsupport::LogsContaining("SetSharedGyroMode<579>");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].format, kModeFailFormat);
    EXPECT_EQ(failures[0].level, kError);
    EXPECT_EQ(failures[0].tag, "K418QMZSpec");
    EXPECT_EQ(failures[0].text,
              Prefix() + "SetSharedGyroMode<579>: SetSharedGyroMode: set Gyro mode failed(" + strerror(EISDIR) + ")");
    // Clearing before the call and counting after it shows that the failure is reported once and
    // that the vendor line is still written first.
    EXPECT_EQ(testsupport::CapturedLogs().size(), 2u) << "the vendor line, then the failure";
  }));
}

TEST(GyroMode, AReadOnlyDriverDirectoryAnswersMinusOne) {
  // The two rounds fail in different steps: without the file its creation is refused, with it the
  // opening for writing is. Both must report EROFS.
  for (const bool attributeExists : {false, true}) {
    SCOPED_TRACE(attributeExists ? "ois_ctrl present" : "ois_ctrl absent");
    EXPECT_CHILD_PASSES(InDriverSandbox([&] {
      // The driver directory becomes a tmpfs of its own, remounted read-only once filled.
      ASSERT_EQ(mount("tmpfs", kDriverDir, "tmpfs", 0, "mode=0755"), 0) << strerror(errno);
      // Has to follow the mount, which hides whatever the directory held before, and precede the
      // remount, after which nothing can be written.
      WriteFile(kGyroInfo, "velmora,gyro_s002_006\n");
      if (attributeExists) {
        WriteFile(kOisCtrl, "untouched\n");
      }
      // MS_REMOUNT changes the flags of the existing mount and keeps its files, so the vendor can
      // still be read and the call gets as far as the write.
      ASSERT_EQ(mount(nullptr, kDriverDir, nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
      testsupport::ClearLogs();
      EXPECT_EQ(testsupport::Spec()->SetSharedGyroMode(3), -1);
      const auto failures = testsupport::LogsContaining("SetSharedGyroMode<579>");
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_EQ(failures[0].text,
                Prefix() + "SetSharedGyroMode<579>: SetSharedGyroMode: set Gyro mode failed(" + strerror(EROFS) + ")");
      // nullopt means that the file still does not exist, so the refused write left nothing behind
      // in either round.
      EXPECT_EQ(ReadFile(kOisCtrl), attributeExists ? std::optional<std::string>("untouched\n") : std::nullopt);
    }));
  }
}

TEST(GyroMode, TheVendorIsNotCachedBetweenCalls) {
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    const auto spec = testsupport::Spec();
    WriteFile(kGyroInfo, "velmora,gyro_s002_006\n");
    EXPECT_EQ(spec->SetSharedGyroMode(2), 0);
    EXPECT_EQ(ReadFile(kOisCtrl), "0\n");
    WriteFile(kGyroInfo, "unknown\n");
    // With a remembered vendor, mode 3 would write "2\n". The call answers 0 in both cases, so the
    // old "0\n" in the file is the real evidence.
    EXPECT_EQ(spec->SetSharedGyroMode(3), 0);
    EXPECT_EQ(ReadFile(kOisCtrl), "0\n") << "an unsupported vendor must not switch the mode";
  }));
}

}  // namespace
