// k418qmz-inspect: loads the K418QMZ camera-module plug-in the way the camera host
// does and reports everything it decodes from OTP images.
//
// Each image is inspected in a child process forked after the plug-in is loaded, so
// every file meets a module object as fresh as the host's after load: the checksum
// answer is cached by the module for its whole life, and a first failure is answered
// differently from later ones. A crash inside the plug-in ends that child only.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/inspector/image_file.h"
#include "tools/inspector/inspection.h"
#include "tools/inspector/plugin_loader.h"
#include "tools/inspector/report.h"

namespace {

constexpr const char* kProgram = "k418qmz-inspect";
constexpr int kExitOk = 0;
constexpr int kExitPluginFailed = 1;
constexpr int kExitBadInput = 2;

const char kUsage[] =
    "Usage: k418qmz-inspect [OPTION]... [IMAGE]...\n"
    "Load the K418QMZ camera-module plug-in as the camera host does, hand it each OTP\n"
    "IMAGE and report everything it decodes. Without IMAGE, the built-in sample is used.\n"
    "\n"
    "An IMAGE is either a whole host record of 57432 bytes (0xE058), or a raw EEPROM\n"
    "dump of 1 to 57344 bytes (at most 0xE000), which is placed at offset 0 of an empty\n"
    "record with the EEPROM-present byte (0xE020) set to 1. IMAGE '-' is read from\n"
    "standard input.\n"
    "\n"
    "Options:\n"
    "  --plugin PATH        plug-in to load (default: cam.TOV.k418qmz.so beside this\n"
    "                       program, else ../lib/cam.TOV.k418qmz.so)\n"
    "  --json               one JSON object per image per line, then one line\n"
    "                       {\"summary\": {...}}\n"
    "  --sensor-name NAME   sensor name handed to SetSensorName before GetSensorType\n"
    "  --log-level N        set the plug-in's gHalLogLevel to N (default 0: silent);\n"
    "                       its HiLog lines go to stderr (1 errors ... 4 debug)\n"
    "  --plot FILE.svg      draw the aperture sensitivity curve with the calibration\n"
    "                       points and the six virtual apertures (one IMAGE only)\n"
    "  --write-sample FILE  write the built-in sample image (57432 bytes) and exit\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Each image is inspected in a child process forked right after the plug-in is\n"
    "loaded, so every image meets the module as a host does after load: a checksum\n"
    "answer never comes from an earlier image's cache, and a crash ends one image only.\n"
    "\n"
    "Exit status: 0 every image inspected (whatever its checksum), 1 the plug-in failed\n"
    "while inspecting an image, 2 bad usage or an unusable file or plug-in.\n";

// An empty string means the option was not given, which is why ParseOptions refuses empty values
// for the string options.
struct Options {
  std::string plugin;
  bool json = false;
  std::string sensorName;
  int logLevel = 0;
  std::string plot;
  std::string writeSample;
  std::vector<std::string> images;
};

// Standard output is flushed first so that the message follows the report text already produced
// when both streams share a terminal or file.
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
  // The whole text must be a number, so "3x" fails on the character left at `end`. errno catches
  // what does not fit a long, and the range check catches what fits a 64-bit long but not an int.
  // `value` is untouched on failure.
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) {
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// Returns -1 to go on, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is shorter than two characters and so counts as an image, as does everything
    // after "--".
    if (endOfOptions || arg.size() < 2 || arg[0] != '-') {
      options.images.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "--json") {
      options.json = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    // Only long options may carry their value after '='. The split is at the first one, so
    // "--plot=a=b.svg" gives the value "a=b.svg".
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    std::string* target = nullptr;
    if (name == "--plugin") target = &options.plugin;
    else if (name == "--sensor-name") target = &options.sensorName;
    else if (name == "--plot") target = &options.plot;
    else if (name == "--write-sample") target = &options.writeSample;
    else if (name == "--log-level") target = &value;
    else {
      Fail("unknown option '" + arg + "' (see --help)");
      return kExitBadInput;
    }
    if (!hasValue) {
      if (i + 1 >= argc) {
        Fail("option '" + name + "' needs a value (see --help)");
        return kExitBadInput;
      }
      // The next argument is taken as the value whatever it looks like, even when it starts with a
      // dash.
      value = argv[++i];
    }
    if (name == "--log-level") {
      if (!ParseInt(value, options.logLevel)) {
        Fail("--log-level: '" + value + "' is not an integer");
        return kExitBadInput;
      }
      continue;
    }
    if (value.empty()) {
      Fail("option '" + name + "' needs a non-empty value");
      return kExitBadInput;
    }
    *target = value;
  }
  // Conflicts are checked after the loop because options and images may come in any order.
  if (!options.writeSample.empty() && !options.images.empty()) {
    Fail("--write-sample takes no IMAGE");
    return kExitBadInput;
  }
  if (!options.plot.empty() && options.images.size() > 1) {
    Fail("--plot draws one image; give only one IMAGE");
    return kExitBadInput;
  }
  return -1;
}

// What a child tells its parent when it has finished an image.
struct ChildResult {
  // Plain ints, because the struct crosses the pipe as raw bytes. Parent and child are the same
  // program, so the layout matches.
  int verdict;
  // Zero both when no plot was asked for and when writing it failed; main tells the two apart by
  // its own descriptor.
  int plotWritten;
};

// The child's side: inspect, render, report back through `resultFd`.
[[noreturn]] void InspectInChild(inspector::Plugin& plugin, const inspector::ImageInput& input,
                                 const Options& options, int plotFd, int resultFd) {
  inspector::Inspection inspection;
  inspector::Inspect(plugin, input, options.sensorName, inspection);
  if (options.json) {
    inspector::WriteJsonReport(stdout, inspection);
  } else {
    inspector::WriteTextReport(stdout, inspection);
  }
  fflush(stdout);
  ChildResult result{static_cast<int>(inspection.verdict), 0};
  if (plotFd >= 0) {
    FILE* plot = fdopen(plotFd, "w");
    const bool ok = plot != nullptr && inspector::WriteSvgPlot(plot, inspection);
    // Buffered data may fail to reach the file only at fclose, so its result counts too. It closes
    // the child's copy of the descriptor, and the parent's stays open.
    result.plotWritten = (plot != nullptr && fclose(plot) == 0 && ok) ? 1 : 0;
  }
  const bool sent = write(resultFd, &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(resultFd);
  // exit, not _exit: the plug-in's exit-time destructions run as in any host process.
  exit(sent ? 0 : 1);
}

// Runs one image in a child. Returns false with `problem` when it did not finish.
bool RunImage(inspector::Plugin& plugin, const inspector::ImageInput& input, const Options& options, int plotFd,
              ChildResult& result, std::string& problem) {
  int fds[2];
  if (pipe(fds) != 0) {
    problem = std::string("cannot create a pipe: ") + strerror(errno);
    return false;
  }
  // Text still buffered at the fork would be copied into the child and printed a second time when
  // the child exits.
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    problem = std::string("cannot fork: ") + strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    // This call does not return, so everything below runs in the parent only.
    InspectInChild(plugin, input, options, plotFd, fds[1]);
  }
  // The parent must drop its write end before reading. While it stayed open, the read below would
  // never see end of file after a child that died without sending a result.
  close(fds[1]);
  ssize_t got = 0;
  char* bytes = reinterpret_cast<char*>(&result);
  // Collects the struct even if it arrives in pieces. A child that ends early closes the pipe,
  // which leaves `got` short.
  while (got < static_cast<ssize_t>(sizeof result)) {
    const ssize_t n = read(fds[0], bytes + got, sizeof result - static_cast<size_t>(got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += n;
  }
  close(fds[0]);
  int status = 0;
  // Waits again when a signal interrupts the call, so the child is reaped and `status` is filled
  // in before it is examined.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Checked first because an exit status has meaning only for a child that exited normally. A
  // crash usually leaves the result short as well and would otherwise be reported as an early end.
  // A crash during exit, after a complete result, is caught here too.
  if (WIFSIGNALED(status)) {
    problem = std::string("the plug-in crashed (") + strsignal(WTERMSIG(status)) + ")";
    return false;
  }
  if (got != static_cast<ssize_t>(sizeof result)) {
    problem = "the inspection ended early (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return false;
  }
  if (WEXITSTATUS(status) != 0) {
    problem = "the inspection ended with exit status " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  return true;
}

}  // namespace

// Whatever is unusable ends the run with status 2 before the first fork. Once children run, a
// failure only sets status 1, and the remaining images are still inspected and summarised.
int main(int argc, char** argv) {
  Options options;
  // Zero is a final status too, after --help, so only -1 goes on.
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

  // Every file is read before anything is reported: a run either inspects all of
  // them or names what is wrong and inspects none.
  std::vector<inspector::ImageInput> inputs;
  if (options.images.empty()) {
    inputs.push_back(inspector::SampleInput());
  }
  bool badInput = false;
  for (const std::string& path : options.images) {
    inspector::ImageInput input;
    std::string error;
    if (!inspector::LoadImageFile(path, input, error)) {
      Fail(path + ": " + error);
      // The loop goes on so that one run names every unusable file.
      badInput = true;
      continue;
    }
    inputs.push_back(std::move(input));
  }
  if (badInput) {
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

  int plotFd = -1;
  if (!options.plot.empty()) {
    // Opened before any child is forked, so a path that cannot be created stops the run before any
    // inspection. The child inherits the descriptor and writes the plot through it.
    plotFd = open(options.plot.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (plotFd < 0) {
      Fail(options.plot + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
  }

  inspector::Summary summary;
  int status = kExitOk;
  for (const inspector::ImageInput& input : inputs) {
    ++summary.images;
    // Filled from the pipe, and read below only when RunImage succeeded.
    ChildResult result{};
    std::string problem;
    if (!RunImage(plugin, input, options, plotFd, result, problem)) {
      // An aborted image has no verdict, so each image adds to exactly one of aborted, passed,
      // notChecked and failed.
      ++summary.aborted;
      Fail(input.label + ": " + problem);
      status = kExitPluginFailed;
      continue;
    }
    switch (static_cast<inspector::ChecksumVerdict>(result.verdict)) {
      case inspector::ChecksumVerdict::kPass: ++summary.passed; break;
      case inspector::ChecksumVerdict::kNotChecked: ++summary.notChecked; break;
      // Any other verdict counts as failed but leaves the exit status alone: a bad checksum is a
      // finding, not a failure of the run.
      default: ++summary.failed; break;
    }
    // The verdict has already been counted and stays so; a missing plot changes only the exit
    // status.
    if (plotFd >= 0 && result.plotWritten == 0) {
      Fail(options.plot + ": cannot write the plot");
      status = kExitPluginFailed;
    }
  }
  if (plotFd >= 0) {
    close(plotFd);
  }
  if (options.json) {
    inspector::WriteJsonSummary(stdout, summary);
  } else {
    inspector::WriteTextSummary(stdout, summary);
  }
  // The flush reports an error in the last output, and ferror recalls one from an earlier write,
  // so a full disk does not end as success. This covers the parent's own stream, not what the
  // children wrote through theirs.
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Fail(std::string("cannot write the report: ") + strerror(errno));
    return kExitPluginFailed;
  }
  return status;
}
