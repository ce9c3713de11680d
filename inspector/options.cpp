// The option table and what is made from it.
#include "inspector/options.h"

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "inspector/lot/batch.h"
#include "inspector/exit_status.h"

namespace inspector {
namespace {

constexpr size_t kHelpColumn = 23;  // where the help text starts on each line

const char kUsageHead[] =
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
    "Options:\n";

const char kUsageTail[] =
    "\n"
    "Each image is inspected in a child process forked right after the plug-in is\n"
    "loaded, so every image meets the module as a host does after load: a checksum\n"
    "answer never comes from an earlier image's cache, and a crash ends one image only.\n"
    "\n"
    "Every input file gets one report (a row, a line, a section) with its status: ok,\n"
    "unusable, crashed or timed-out, and the reason in `error`.\n"
    "\n"
    "Exit status: 0 every image inspected (whatever its checksum), 1 the plug-in failed\n"
    "or timed out while inspecting an image, 2 bad usage or an unusable file or plug-in,\n"
    "3 with --check: every image inspected, but some failed its checksum, broke a rule\n"
    "of --limits or (without --limits) differs from the golden image, 4 an output could not be written (the run stops at once),\n"
    "130/143 stopped by SIGINT/SIGTERM (every output ends after a whole record).\n";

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

const OptionSpec* Find(int id) {
  for (const OptionSpec& o : OptionTable()) {
    if (static_cast<int>(o.id) == id || (o.shortName != 0 && o.shortName == id)) {
      return &o;
    }
  }
  return nullptr;
}

std::string OptionName(int id) {
  const OptionSpec* o = Find(id);
  if (o != nullptr) {
    return std::string("--") + o->name;
  }
  return std::string("-") + static_cast<char>(id);
}

int WriteUsage(void (*fail)(const std::string& message)) {
  if (fputs(UsageText().c_str(), stdout) < 0 || fflush(stdout) != 0) {
    fail(std::string("standard output: cannot write: ") + strerror(errno));
    return kExitOutputFailed;
  }
  return kExitOk;
}

}  // namespace

const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> table = {
      {OptionId::kPlugin, "plugin", 0, "PATH",
       "plug-in to load (default: cam.TOV.k418qmz.so beside this\nprogram, else ../lib/cam.TOV.k418qmz.so)"},
      {OptionId::kJson, "json", 0, nullptr, "one JSON object per image per line, then one line\n{\"summary\": {...}}"},
      {OptionId::kCsv, "csv", 0, nullptr, "one header line, then one CSV row per image"},
      {OptionId::kJobs, "jobs", 'j', "N",
       "inspect N images at a time (default: the number of\nprocessors); the output is the same for any N"},
      {OptionId::kFilesFrom, "files-from", 0, "FILE",
       "also inspect the paths listed in FILE, one per line (LF or\nCR LF; '-': standard input)"},
      {OptionId::kFiles0From, "files0-from", 0, "FILE",
       "also inspect the paths listed in FILE, each ended by NUL\n(as find -print0 writes them; '-': standard input)"},
      {OptionId::kRecursive, "recursive", 'r', nullptr, "a DIRECTORY stands for the files in its whole tree"},
      {OptionId::kGolden, "golden", 0, "FILE",
       "compare each image with the golden image FILE and list\nevery decoded field that differs"},
      {OptionId::kSensorName, "sensor-name", 0, "NAME", "sensor name handed to SetSensorName before GetSensorType"},
      {OptionId::kLogLevel, "log-level", 0, "N",
       "set the plug-in's gHalLogLevel to N (default 0: silent);\nits HiLog lines go to stderr (1 errors ... 4 debug)"},
      {OptionId::kPlot, "plot", 0, "FILE.svg",
       "one image: the aperture sensitivity curve with the\ncalibration points and the six virtual apertures;\n"
       "several: the spread of the six virtual-aperture codes and\nof the autofocus lens positions, outliers named"},
      {OptionId::kOutliers, "outliers", 0, "FILE",
       "several images: write every outlier of the spread plot's\nrule to FILE, one per line (CSV: "
       "file,column,value,median)"},
      {OptionId::kXlsx, "xlsx", 0, "FILE.xlsx",
       "also write a spreadsheet of the same columns, typed\ncells, failing rows highlighted, and a summary sheet"},
      {OptionId::kLimits, "limits", 0, "FILE",
       "check every image against the tolerance rules in FILE\n(CSV: field,lower,upper,pattern,required) and give the\n"
       "lot's capability (n, mean, s, min, max, Cp, Cpk) per rule"},
      {OptionId::kReport, "report", 0, "FILE.html",
       "also write the lot as one self-contained web page: counts,\ncapability, spread plots, the images that failed"},
      {OptionId::kCheck, "check", 0, nullptr,
       "exit 3 when some image failed its checksum, broke a rule\nof --limits or, without --limits, differs from the\n"
       "golden image (a gate for line scripts)"},
      {OptionId::kTimeout, "timeout", 0, "SECONDS",
       "stop an image's inspection after SECONDS (default 10,\n0: no limit); its report says timed-out"},
      {OptionId::kWriteSample, "write-sample", 0, "FILE", "write the built-in sample image (57432 bytes) and exit"},
      {OptionId::kHelp, "help", 'h', nullptr, "show this help and exit"},
  };
  return table;
}

std::string UsageText() {
  std::string text = kUsageHead;
  for (const OptionSpec& o : OptionTable()) {
    std::string head = "  ";
    head += o.shortName != 0 ? std::string("-") + o.shortName + ", " : "";
    head += std::string("--") + o.name;
    if (o.argument != nullptr) {
      head += std::string(" ") + o.argument;
    }
    head += head.size() + 1 < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : std::string(" ");
    std::string help = o.help;
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kHelpColumn + 1) {
      help.insert(at + 1, kHelpColumn, ' ');
    }
    text += head + help + "\n";
  }
  return text + kUsageTail;
}

namespace {

using Fail = void (*)(const std::string& message);

// getopt_long's array and option string, made from the table.
void GetoptTables(std::vector<struct option>& longOptions, std::string& shortOptions) {
  shortOptions = ":";
  for (const OptionSpec& o : OptionTable()) {
    const int value = o.shortName != 0 ? o.shortName : static_cast<int>(o.id);
    longOptions.push_back({o.name, o.argument != nullptr ? required_argument : no_argument, nullptr, value});
    if (o.shortName != 0) {
      shortOptions += o.shortName;
      if (o.argument != nullptr) shortOptions += ':';
    }
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
}

bool* FlagOf(OptionId id, Options& options) {
  switch (id) {
    case OptionId::kJson: return &options.json;
    case OptionId::kCsv: return &options.csv;
    case OptionId::kRecursive: return &options.recursive;
    case OptionId::kCheck: return &options.check;
    default: return nullptr;
  }
}

std::string* TextOf(OptionId id, Options& options) {
  switch (id) {
    case OptionId::kPlugin: return &options.plugin;
    case OptionId::kFilesFrom: return &options.filesFrom;
    case OptionId::kFiles0From: return &options.files0From;
    case OptionId::kXlsx: return &options.xlsx;
    case OptionId::kGolden: return &options.golden;
    case OptionId::kSensorName: return &options.sensorName;
    case OptionId::kPlot: return &options.plot;
    case OptionId::kOutliers: return &options.outliers;
    case OptionId::kLimits: return &options.limits;
    case OptionId::kReport: return &options.report;
    case OptionId::kWriteSample: return &options.writeSample;
    default: return nullptr;
  }
}

// The options that take a number; -1 to go on, else the exit status.
int ApplyNumber(OptionId id, const std::string& arg, Options& options, Fail fail) {
  switch (id) {
    case OptionId::kTimeout:
      if (!ParseInt(arg, options.timeoutSeconds) || options.timeoutSeconds < 0 || options.timeoutSeconds > 24 * 3600) {
        fail("--timeout: '" + arg + "' is not a number of seconds (0 to 86400)");
        return kExitBadInput;
      }
      return -1;
    case OptionId::kLogLevel:
      if (!ParseInt(arg, options.logLevel)) {
        fail("--log-level: '" + arg + "' is not an integer");
        return kExitBadInput;
      }
      return -1;
    case OptionId::kJobs:
      // Past a few hundred workers only cost (a pipe and a process each): a larger
      // number is refused, as a number that is not one, rather than cut silently.
      if (!ParseInt(arg, options.jobs) || options.jobs < 1 || options.jobs > kMaxJobs) {
        fail("--jobs: '" + arg + "' is not a number of jobs (1 to " + std::to_string(kMaxJobs) + ")");
        return kExitBadInput;
      }
      return -1;
    default: return -1;
  }
}

// One option from the command line; -1 to go on, else the exit status.
int Apply(const OptionSpec& spec, const std::string& arg, Options& options, Fail fail) {
  if (spec.id == OptionId::kHelp) {
    return WriteUsage(fail);
  }
  if (bool* flag = FlagOf(spec.id, options); flag != nullptr) {
    *flag = true;
    return -1;
  }
  std::string* text = TextOf(spec.id, options);
  if (text == nullptr) {
    return ApplyNumber(spec.id, arg, options, fail);
  }
  if (arg.empty()) {
    fail("option '--" + std::string(spec.name) + "' needs a non-empty value");
    return kExitBadInput;
  }
  *text = arg;
  return -1;
}

// The options that do not go together; -1 if they all do, else the exit status.
int CheckCombination(const Options& options, Fail fail) {
  if (!options.writeSample.empty() &&
      (!options.images.empty() || !options.filesFrom.empty() || !options.files0From.empty())) {
    fail("--write-sample takes no IMAGE");
    return kExitBadInput;
  }
  if (options.json && options.csv) {
    fail("--json and --csv: choose one output form");
    return kExitBadInput;
  }
  const int stdinReaders = (options.filesFrom == "-") + (options.files0From == "-") +
                           static_cast<int>(std::count(options.images.begin(), options.images.end(), "-") != 0);
  if (stdinReaders > 1) {
    fail(std::string(options.filesFrom == "-" ? "--files-from -" : "--files0-from -") +
         " and IMAGE - or another list - all want standard input");
    return kExitBadInput;
  }
  return -1;
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& options, void (*fail)(const std::string& message)) {
  std::vector<struct option> longOptions;
  std::string shortOptions;
  GetoptTables(longOptions, shortOptions);
  opterr = 0;  // our own messages, under the program's name
  int value;
  while ((value = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    if (value == ':') {
      fail("option '" + OptionName(optopt) + "' needs a value (see --help)");
      return kExitBadInput;
    }
    const OptionSpec* spec = Find(value);
    if (spec == nullptr) {
      fail(std::string("unknown or ambiguous option '") + argv[optind - 1] + "' (see --help)");
      return kExitBadInput;
    }
    if (const int status = Apply(*spec, optarg != nullptr ? optarg : "", options, fail); status >= 0) {
      return status;
    }
  }
  for (int i = optind; i < argc; ++i) {
    options.images.emplace_back(argv[i]);
  }
  return CheckCombination(options, fail);
}

}  // namespace inspector
