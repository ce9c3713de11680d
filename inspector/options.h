// The inspector's options, each written once: name, argument, help text and where its
// value goes, in one table, from which getopt_long's array, --help and the parsing are
// made.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace inspector {

struct Options {
  std::string plugin;
  bool json = false;
  bool csv = false;
  int jobs = 0;  // 0: the number of processors
  std::string filesFrom;
  std::string files0From;
  bool recursive = false;
  bool check = false;
  int timeoutMs = 10000;  // per image and plug-in load, in milliseconds; 0: no limit
  std::string xlsx;
  std::string golden;
  std::string sensorName;
  int logLevel = 0;
  std::string plot;
  std::string outliers;
  std::string limits;  // the tolerance rules' file
  std::string report;  // the lot page (HTML)
  std::string writeSample;
  bool version = false;
  std::vector<std::string> images;
};

// Where an option's value goes and how it is checked.
namespace option {
struct Flag {
  bool Options::*member;  // set by the option
};
struct Text {
  std::string Options::*member;  // the argument, which must not be empty
};
struct Number {
  int Options::*member;
  const char* unit = nullptr;  // null: any integer; else "a number of UNIT (MIN to MAX)"
  int min = 0;
  int max = 0;
};
// Seconds with a fraction, as timeout(1) takes them ("0.5"), from 0 to `maxSeconds`,
// kept in milliseconds (rounded up: a limit however small is never none); else "a
// number of seconds (0 to MAX)".
struct Duration {
  int Options::*member;
  int maxSeconds = 0;
};
struct Help {};  // writes --help and ends the run
}  // namespace option

// One option, declared once: its names, argument and help text, where its value goes.
struct OptionSpec {
  const char* name;      // the long name, without "--"
  char shortName;        // 0: none
  const char* argument;  // null: the option takes none
  std::string help;      // lines after the first start with "\n"
  std::variant<option::Flag, option::Text, option::Number, option::Duration, option::Help> target;
};

const std::vector<OptionSpec>& OptionTable();

// "--NAME" of the option whose value goes to `member`, for messages.
std::string OptionName(bool Options::*member);
std::string OptionName(std::string Options::*member);
std::string OptionName(int Options::*member);

// The whole --help text.
std::string UsageText();

// The prose of --help around the option list; the manual page is made of it too.
struct UsageProse {
  std::string synopsis;     // the usage line without "Usage: "
  std::string description;  // what the program does, before the options
  std::string notes;        // after the options: how images are run, reports, exit status
};
const UsageProse& Prose();

// Returns -1 to go on, else the exit status (0 after --help); messages go through `fail`.
int ParseOptions(int argc, char** argv, Options& options, void (*fail)(const std::string& message));

}  // namespace inspector
