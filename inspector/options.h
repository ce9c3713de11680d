// The inspector's options, each written once: name, argument and help text in one
// table, from which getopt_long's array and --help are made.
#pragma once

#include <string>
#include <vector>

namespace inspector {

enum class OptionId : int {
  kPlugin = 1000,
  kJson,
  kCsv,
  kJobs,
  kFilesFrom,
  kGolden,
  kSensorName,
  kLogLevel,
  kPlot,
  kWriteSample,
  kFiles0From,
  kRecursive,
  kCheck,
  kTimeout,
  kXlsx,
  kOutliers,
  kLimits,
  kReport,
  kHelp,
};

struct OptionSpec {
  OptionId id;
  const char* name;      // the long name, without "--"
  char shortName;        // 0: none
  const char* argument;  // null: the option takes none
  const char* help;      // lines after the first start with "\n"
};

const std::vector<OptionSpec>& OptionTable();

struct Options {
  std::string plugin;
  bool json = false;
  bool csv = false;
  int jobs = 0;  // 0: the number of processors
  std::string filesFrom;
  std::string files0From;
  bool recursive = false;
  bool check = false;
  int timeoutSeconds = 10;  // 0: no limit
  std::string xlsx;
  std::string golden;
  std::string sensorName;
  int logLevel = 0;
  std::string plot;
  std::string outliers;
  std::string limits;  // the tolerance rules' file
  std::string report;  // the lot page (HTML)
  std::string writeSample;
  std::vector<std::string> images;
};

// The whole --help text.
std::string UsageText();

// Returns -1 to go on, else the exit status (0 after --help); messages go through `fail`.
int ParseOptions(int argc, char** argv, Options& options, void (*fail)(const std::string& message));

}  // namespace inspector
