// k418qmz-inspect: loads the K418QMZ camera-module plug-in the way the camera host
// does and reports everything it decodes from OTP images.
//
// Each image is inspected in a child process forked after the plug-in is loaded, so
// every file meets a module object as fresh as the host's after load: the checksum
// answer is cached by the module for its whole life, and a first failure is answered
// differently from later ones. A crash inside the plug-in ends that child only.
#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspector/batch.h"
#include "inspector/fields.h"
#include "inspector/image_file.h"
#include "inspector/image_list.h"
#include "inspector/inspection.h"
#include "inspector/plugin_loader.h"
#include "inspector/report.h"

namespace {

constexpr const char* kProgram = "k418qmz-inspect";
constexpr int kExitOk = 0;
constexpr int kExitPluginFailed = 1;
constexpr int kExitBadInput = 2;

const char kUsage[] =
    "Usage: k418qmz-inspect [OPTION]... [IMAGE|DIRECTORY]...\n"
    "Load the K418QMZ camera-module plug-in as the camera host does, hand it each OTP\n"
    "IMAGE and report everything it decodes. Without IMAGE, the built-in sample is used.\n"
    "\n"
    "An IMAGE is either a whole host record of 57432 bytes (0xE058), or a raw EEPROM\n"
    "dump of 1 to 57344 bytes (at most 0xE000), which is placed at offset 0 of an empty\n"
    "record with the EEPROM-present byte (0xE020) set to 1. IMAGE '-' is read from\n"
    "standard input. A DIRECTORY stands for the regular files in it, in name order\n"
    "(names starting with '.' are skipped).\n"
    "\n"
    "Options:\n"
    "  --plugin PATH        plug-in to load (default: cam.TOV.k418qmz.so beside this\n"
    "                       program, else ../lib/cam.TOV.k418qmz.so)\n"
    "  --json               one JSON object per image per line, then one line\n"
    "                       {\"summary\": {...}}\n"
    "  --csv                one header line, then one CSV row per image\n"
    "  -j, --jobs N         inspect N images at a time (default: the number of\n"
    "                       processors); the output is the same for any N\n"
    "  --files-from FILE    also inspect the paths listed in FILE, one per line\n"
    "                       ('-': standard input)\n"
    "  --golden FILE        compare each image with the golden image FILE and list\n"
    "                       every decoded field that differs\n"
    "  --sensor-name NAME   sensor name handed to SetSensorName before GetSensorType\n"
    "  --log-level N        set the plug-in's gHalLogLevel to N (default 0: silent);\n"
    "                       its HiLog lines go to stderr (1 errors ... 4 debug)\n"
    "  --plot FILE.svg      one image: the aperture sensitivity curve with the\n"
    "                       calibration points and the six virtual apertures;\n"
    "                       several: the spread of the six virtual-aperture codes and\n"
    "                       of the autofocus lens positions, outliers named\n"
    "  --write-sample FILE  write the built-in sample image (57432 bytes) and exit\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Each image is inspected in a child process forked right after the plug-in is\n"
    "loaded, so every image meets the module as a host does after load: a checksum\n"
    "answer never comes from an earlier image's cache, and a crash ends one image only.\n"
    "\n"
    "Exit status: 0 every image inspected (whatever its checksum), 1 the plug-in failed\n"
    "while inspecting an image, 2 bad usage or an unusable file or plug-in.\n";

struct Options {
  std::string plugin;
  bool json = false;
  bool csv = false;
  int jobs = 0;  // 0: the number of processors
  std::string filesFrom;
  std::string golden;
  std::string sensorName;
  int logLevel = 0;
  std::string plot;
  std::string writeSample;
  std::vector<std::string> images;
};

void Fail(const std::string& message) {
  fflush(stdout);
  fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) {
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

enum OptionId { kPlugin = 1000, kJson, kCsv, kFilesFrom, kGolden, kSensorName, kLogLevel, kPlot, kWriteSample };

const struct option kLongOptions[] = {
    {"plugin", required_argument, nullptr, kPlugin},
    {"json", no_argument, nullptr, kJson},
    {"csv", no_argument, nullptr, kCsv},
    {"jobs", required_argument, nullptr, 'j'},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"golden", required_argument, nullptr, kGolden},
    {"sensor-name", required_argument, nullptr, kSensorName},
    {"log-level", required_argument, nullptr, kLogLevel},
    {"plot", required_argument, nullptr, kPlot},
    {"write-sample", required_argument, nullptr, kWriteSample},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

std::string OptionName(int id) {
  for (const struct option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == id) {
      return std::string("--") + o->name;
    }
  }
  return std::string("-") + static_cast<char>(id);
}

// Returns -1 to go on, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  opterr = 0;  // our own messages, under the program's name
  int id;
  while ((id = getopt_long(argc, argv, ":hj:", kLongOptions, nullptr)) != -1) {
    const std::string value = optarg != nullptr ? optarg : "";
    std::string* target = nullptr;
    switch (id) {
      case 'h': fputs(kUsage, stdout); return kExitOk;
      case kJson: options.json = true; continue;
      case kCsv: options.csv = true; continue;
      case kPlugin: target = &options.plugin; break;
      case kFilesFrom: target = &options.filesFrom; break;
      case kGolden: target = &options.golden; break;
      case kSensorName: target = &options.sensorName; break;
      case kPlot: target = &options.plot; break;
      case kWriteSample: target = &options.writeSample; break;
      case kLogLevel:
        if (!ParseInt(value, options.logLevel)) {
          Fail("--log-level: '" + value + "' is not an integer");
          return kExitBadInput;
        }
        continue;
      case 'j':
        if (!ParseInt(value, options.jobs) || options.jobs < 1) {
          Fail("--jobs: '" + value + "' is not a number of jobs (1 or more)");
          return kExitBadInput;
        }
        continue;
      case ':':
        Fail("option '" + OptionName(optopt) + "' needs a value (see --help)");
        return kExitBadInput;
      default:
        Fail(std::string("unknown or ambiguous option '") + argv[optind - 1] + "' (see --help)");
        return kExitBadInput;
    }
    if (value.empty()) {
      Fail("option '" + OptionName(id) + "' needs a non-empty value");
      return kExitBadInput;
    }
    *target = value;
  }
  for (int i = optind; i < argc; ++i) {
    options.images.emplace_back(argv[i]);
  }
  if (!options.writeSample.empty() && (!options.images.empty() || !options.filesFrom.empty())) {
    Fail("--write-sample takes no IMAGE");
    return kExitBadInput;
  }
  if (options.json && options.csv) {
    Fail("--json and --csv: choose one output form");
    return kExitBadInput;
  }
  if (options.filesFrom == "-" && std::find(options.images.begin(), options.images.end(), "-") != options.images.end()) {
    Fail("--files-from - and IMAGE - both want standard input");
    return kExitBadInput;
  }
  return -1;
}

void FillResult(const inspector::Inspection& in, inspector::ChildResult& result) {
  result.verdict = static_cast<int>(in.verdict);
  for (size_t i = 0; i < HalCamera::kVirtualVaCount; ++i) {
    result.vaCode[i] = in.virtualVa[i].code;
    result.vaFNumber[i] = in.virtualVa[i].fNumber;
  }
  result.afCount = in.afResult == 0 ? std::min<uint32_t>(in.af.pointCount, 4) : 0;
  for (uint32_t i = 0; i < result.afCount; ++i) {
    result.lensPos[i] = in.af.point[i].lensPos;
  }
}

inspector::SpreadPoint SpreadOf(const std::string& label, const inspector::ChildResult& r) {
  inspector::SpreadPoint p;
  p.label = label;
  std::copy(std::begin(r.vaCode), std::end(r.vaCode), p.vaCode);
  std::copy(std::begin(r.vaFNumber), std::end(r.vaFNumber), p.vaFNumber);
  p.afCount = r.afCount;
  std::copy(std::begin(r.lensPos), std::end(r.lensPos), p.lensPos);
  return p;
}

struct Golden {
  std::string label;
  inspector::Fields fields;
  inspector::ChildResult result;
};

// Inspects the golden image in a child of its own, like any image, and brings back
// its fields. Returns -1 on success, else the exit status.
int InspectGolden(inspector::Plugin& plugin, const Options& options, Golden& golden) {
  inspector::ImageInput input;
  std::string error;
  if (!inspector::LoadImageFile(options.golden, input, error)) {
    Fail(options.golden + ": " + error);
    return kExitBadInput;
  }
  golden.label = input.label;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    Fail(std::string("cannot create a pipe: ") + strerror(errno));
    return kExitPluginFailed;
  }
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    Fail(std::string("cannot fork: ") + strerror(errno));
    return kExitPluginFailed;
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    close(fds[0]);
    inspector::Inspection inspection;
    inspector::Inspect(plugin, input, options.sensorName, inspection);
    inspector::ChildResult result;
    FillResult(inspection, result);
    const std::string bytes =
        std::string(reinterpret_cast<const char*>(&result), sizeof result) +
        inspector::Serialize(inspector::Flatten(inspection));
    const bool sent = write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fds[1]);
    exit(sent ? 0 : 1);
  }
  close(fds[1]);
  std::string bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    Fail(golden.label + ": the plug-in crashed (" + strsignal(WTERMSIG(status)) + ") on the golden image");
    return kExitPluginFailed;
  }
  if (bytes.size() < sizeof golden.result ||
      !inspector::Deserialize(bytes.substr(sizeof golden.result), golden.fields)) {
    Fail(golden.label + ": the inspection of the golden image ended early");
    return kExitPluginFailed;
  }
  memcpy(&golden.result, bytes.data(), sizeof golden.result);
  return -1;
}

std::string LabelOf(const inspector::ImageRef& ref) { return ref.loaded ? ref.input.label : ref.path; }

bool WriteOut(const std::string& text, FILE* stream) {
  return text.empty() || fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// A reader that went away (`| head`) ends the run as it ends other tools: quietly, by
// the signal that the write would have raised.
[[noreturn]] void EndByBrokenPipe() {
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status >= 0) {
    return status;
  }

  if (!options.writeSample.empty()) {
    std::string error;
    if (!inspector::WriteSample(options.writeSample, error)) {
      Fail(options.writeSample + ": " + error);
      return kExitBadInput;
    }
    printf("wrote the built-in sample image (57432 bytes) to %s\n", options.writeSample.c_str());
    return kExitOk;
  }

  // Every file is checked before anything is reported: a run either inspects all of
  // them or names what is wrong and inspects none.
  std::vector<std::string> paths = options.images;
  if (!options.filesFrom.empty()) {
    std::string error;
    if (!inspector::ReadFileList(options.filesFrom, paths, error)) {
      Fail(options.filesFrom + ": " + error);
      return kExitBadInput;
    }
    if (paths.empty()) {
      Fail(options.filesFrom + ": the list names no file");
      return kExitBadInput;
    }
  }
  std::vector<inspector::ImageRef> images;
  if (paths.empty()) {
    inspector::ImageRef sample;
    sample.loaded = true;
    sample.input = inspector::SampleInput();
    images.push_back(std::move(sample));
  } else if (!inspector::GatherImages(paths, images, Fail)) {
    return kExitBadInput;
  }

  std::string pluginPath = options.plugin;
  if (pluginPath.empty()) {
    std::string tried;
    pluginPath = inspector::DefaultPluginPath(tried);
    if (pluginPath.empty()) {
      Fail("cannot find the plug-in (looked for " + tried + "); use --plugin PATH");
      return kExitBadInput;
    }
  }
  inspector::Plugin plugin;
  std::string error;
  if (!inspector::LoadPlugin(pluginPath, options.logLevel, plugin, error)) {
    Fail(pluginPath + ": " + error);
    return kExitBadInput;
  }
  // A closed output shows up as EPIPE on a write, so that the run can end tidily.
  signal(SIGPIPE, SIG_IGN);

  Golden golden;
  if (!options.golden.empty()) {
    if (const int status = InspectGolden(plugin, options, golden); status >= 0) {
      return status;
    }
  }

  const bool spreadPlot = images.size() > 1;
  int plotFd = -1;
  if (!options.plot.empty()) {
    plotFd = open(options.plot.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (plotFd < 0) {
      Fail(options.plot + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
  }

  const bool withGolden = !options.golden.empty();
  if (options.csv) {
    inspector::WriteCsvHeader(stdout, withGolden);
  }
  const bool sameBuild = !plugin.buildId.empty() && plugin.buildId == inspector::kBuiltWithPluginBuildId;

  const inspector::ChildWork work = [&](size_t index, inspector::ChildResult& result) {
    inspector::ImageInput scratch;
    const inspector::ImageInput* input = nullptr;
    std::string problem;
    if (!inspector::LoadImage(images[index], scratch, input, problem)) {
      fprintf(stderr, "%s: %s: %s\n", kProgram, images[index].path.c_str(), problem.c_str());
      result.badInput = 1;
      return true;
    }
    inspector::Inspection inspection;
    inspector::Inspect(plugin, *input, options.sensorName, inspection);
    inspector::Fields fields;
    inspector::GoldenComparison comparison;
    if (options.csv || withGolden) {
      fields = inspector::Flatten(inspection);
    }
    if (withGolden) {
      comparison = inspector::Compare(fields, golden.fields, golden.label);
      result.goldenDifferences = static_cast<int>(comparison.differences.size());
    }
    const inspector::GoldenComparison* compared = withGolden ? &comparison : nullptr;
    if (options.csv) {
      inspector::WriteCsvRow(stdout, fields, compared);
    } else if (options.json) {
      inspector::WriteJsonReport(stdout, inspection, compared);
    } else {
      inspector::WriteTextReport(stdout, inspection, compared);
    }
    FillResult(inspection, result);
    if (plotFd >= 0 && !spreadPlot) {
      FILE* plot = fdopen(plotFd, "w");
      const bool ok = plot != nullptr && inspector::WriteSvgPlot(plot, inspection, sameBuild, plugin.buildId);
      result.plotWritten = (plot != nullptr && fclose(plot) == 0 && ok) ? 1 : 0;
    }
    return ferror(stdout) == 0;
  };

  inspector::Summary summary;
  summary.golden = withGolden;
  std::vector<inspector::SpreadPoint> spread;
  int status = kExitOk;
  bool brokenPipe = false;
  const inspector::Emit emit = [&](size_t index, inspector::ImageOutcome& outcome) {
    const std::string label = LabelOf(images[index]);
    if (!outcome.err.empty()) {
      fflush(stdout);
      WriteOut(outcome.err, stderr);
    }
    if (!WriteOut(outcome.out, stdout) || (!outcome.err.empty() && fflush(stdout) != 0)) {
      if (errno == EPIPE) {
        brokenPipe = true;
        return false;
      }
    }
    ++summary.images;
    if (!outcome.finished) {
      ++summary.aborted;
      Fail(label + ": " + outcome.problem);
      status = std::max(status, kExitPluginFailed);
      return true;
    }
    const inspector::ChildResult& r = outcome.result;
    if (r.badInput != 0) {
      ++summary.aborted;
      status = kExitBadInput;
      return true;
    }
    switch (static_cast<inspector::ChecksumVerdict>(r.verdict)) {
      case inspector::ChecksumVerdict::kPass: ++summary.passed; break;
      case inspector::ChecksumVerdict::kNotChecked: ++summary.notChecked; break;
      default: ++summary.failed; break;
    }
    if (withGolden) {
      ++(r.goldenDifferences == 0 ? summary.goldenIdentical : summary.goldenDifferent);
    }
    if (spreadPlot && plotFd >= 0) {
      spread.push_back(SpreadOf(label, r));
    }
    if (plotFd >= 0 && !spreadPlot && r.plotWritten == 0) {
      Fail(options.plot + ": cannot write the plot");
      status = std::max(status, kExitPluginFailed);
    }
    return true;
  };
  const int jobs = options.jobs > 0 ? options.jobs : inspector::DefaultJobs();
  inspector::RunBatch(images.size(), jobs, work, emit);
  if (brokenPipe) {
    EndByBrokenPipe();
  }

  if (plotFd >= 0) {
    if (spreadPlot) {
      FILE* plot = fdopen(plotFd, "w");
      inspector::SpreadPoint goldenPoint = SpreadOf(golden.label, golden.result);
      const bool ok = plot != nullptr &&
                      inspector::WriteSpreadPlot(plot, spread, withGolden ? &goldenPoint : nullptr);
      if (plot == nullptr || fclose(plot) != 0 || !ok) {
        Fail(options.plot + ": cannot write the plot");
        status = std::max(status, kExitPluginFailed);
      }
    } else {
      close(plotFd);
    }
  }
  if (options.json) {
    inspector::WriteJsonSummary(stdout, summary);
  } else if (!options.csv) {
    inspector::WriteTextSummary(stdout, summary);
  }
  if (fflush(stdout) != 0 || ferror(stdout)) {
    if (errno == EPIPE) {
      EndByBrokenPipe();
    }
    Fail(std::string("cannot write the report: ") + strerror(errno));
    return kExitPluginFailed;
  }
  return status;
}
