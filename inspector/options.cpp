// The option table and what is made from it.
#include "inspector/options.h"

#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "hal/otp_image.h"
#include "inspector/exit_status.h"
#include "inspector/process/child.h"
#include "inspector/text/format.h"
#include "module/k418qmz_facts.h"

namespace inspector {
namespace {

namespace facts = HalCamera::k418qmz;

constexpr size_t kHelpColumn = 23;  // where the help text starts on each line
// A day is 86,400,000 ms, which fits an int. It still fits as the load guard in main, which
// doubles the limit and adds 1000.
constexpr int kMaxTimeoutSeconds = 24 * 3600;

const char kSynopsis[] = "k418qmz-inspect [OPTION]... [IMAGE|DIRECTORY]...";

// The sizes come from the constants, so the help follows them. The arguments have to keep the
// order of the placeholders: record size twice (decimal, hex), raw size twice, then the offset and
// value of the EEPROM-present byte.
std::string Description() {
  return Sprintf(
      "Load the K418QMZ camera-module plug-in as the camera host does, hand it each OTP\n"
      "IMAGE and report everything it decodes. Without IMAGE, the built-in sample is used.\n"
      "\n"
      "An IMAGE is either a whole host record of %zu bytes (0x%zX), or a raw EEPROM\n"
      "dump of 1 to %zu bytes (at most 0x%zX), which is placed at offset 0 of an empty\n"
      "record with the EEPROM-present byte (0x%zX) set to %u. IMAGE '-' is read from\n"
      "standard input; a FIFO, a device or a socket is not read (its report says\n"
      "unusable). A DIRECTORY stands for the files in it, in name order (names starting\n"
      "with '.' are skipped).\n",
      HalCamera::kOtpImageSize, HalCamera::kOtpImageSize, HalCamera::kOtpRawSize, HalCamera::kOtpRawSize,
      facts::kEepromPresentOffset, static_cast<unsigned>(facts::kEepromPresent));
}

const char kNotes[] =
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
    "of --limits or (without --limits) differs from the golden image, 4 an output\n"
    "could not be written (the run stops at once), 5 the inspector ran out of file\n"
    "descriptors, processes or memory, 130/143 stopped by SIGINT/SIGTERM (every output\n"
    "ends after a whole record).\n";

// Takes a whole decimal text that fits an int. As strtol does, it accepts leading white space and
// a sign, so " 42" and "+7" pass while "7x" does not. `value` is untouched on failure.
bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) {
    return false;
  }
  // strtol sets errno on overflow but does not clear it on success, so a stale value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text.c_str(), &end, 10);
  // Text without a number leaves `end` at its start, so the test for the terminator catches that
  // too. The explicit bounds matter where long is wider than int.
  if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) {
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// A number of seconds as timeout(1) takes it, with a fraction ("0.5", ".25", "2."), up
// to `maxSeconds`, in milliseconds rounded up: a limit, however small, is never none.
bool ParseSeconds(const std::string& text, int maxSeconds, int& ms) {
  size_t at = 0;
  while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;  // as strtol took it
  if (at < text.size() && text[at] == '+') ++at;
  long long whole = 0;
  long long micros = 0;  // of the fraction
  // The weight in microseconds of the next fraction digit: "0.5" gives 5 * 100000 = 500000. After
  // six digits it reaches 0, so further digits add nothing to `micros`; `positive` still remembers
  // that one of them was not zero.
  long long unit = 100000;
  bool positive = false;
  size_t digits = 0;
  for (; at < text.size() && isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
    whole = whole * 10 + (text[at] - '0');
    // Tested after each digit, so that a long run of digits is refused before `whole` can
    // overflow.
    if (whole > maxSeconds) return false;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
      micros += (text[at] - '0') * unit;
      unit /= 10;
      positive = positive || text[at] != '0';
    }
  }
  // At least one digit is needed on either side of the point, so "." fails while "2." and ".25"
  // pass. Trailing characters, as in "5s", are refused. With a maximum of 86400, "86400.0" is
  // accepted and "86400.5" is not.
  if (digits == 0 || at != text.size() || (whole == maxSeconds && positive)) return false;
  // Adding 999 before the division rounds the microseconds up: "1.0005" has 500 of them, (500 +
  // 999) / 1000 = 1, so the result is 1001 ms.
  const long long total = whole * 1000 + (micros + 999) / 1000;
  // 0 ms means no limit, so only a text that is truly zero may give it. "0.0000001" has `micros` 0
  // but is positive, and becomes 1 ms.
  ms = static_cast<int>(positive && total == 0 ? 1 : total);
  return true;
}

// The option getopt_long answered `value` for: a short name, or kLongBase + its row.
constexpr int kLongBase = 1000;
// Short letters lie far below kLongBase, so the two ranges cannot meet: 'j' finds the jobs row by
// its letter, 1002 finds row 2, csv. The '?' getopt_long answers for an unknown option matches
// neither and gives nullptr.
const OptionSpec* Find(int value) {
  const std::vector<OptionSpec>& table = OptionTable();
  for (const OptionSpec& o : table) {
    if (o.shortName != 0 && o.shortName == value) {
      return &o;
    }
  }
  // For a value below kLongBase this wraps to a huge number; the return tests the value first and
  // then does not use the row.
  const size_t row = static_cast<size_t>(value - kLongBase);
  return value >= kLongBase && row < table.size() ? &table[row] : nullptr;
}

// Gives the long name even if the short one was typed, so a bare -j is reported as --jobs. A value
// without a row is shown as a short option.
std::string NameOfValue(int value) {
  const OptionSpec* o = Find(value);
  if (o != nullptr) {
    return std::string("--") + o->name;
  }
  return std::string("-") + static_cast<char>(value);
}

// The row whose value goes to `member`.
template <class Target, class T>
std::string NameOf(T Options::*member) {
  // Compares pointers to members, so messages take the name from the table and follow a renamed
  // option. "--?" means that no row of this kind of target has the member; OptionName for int
  // relies on that text.
  for (const OptionSpec& o : OptionTable()) {
    if (const Target* t = std::get_if<Target>(&o.target); t != nullptr && t->member == member) {
      return std::string("--") + o.name;
    }
  }
  return std::string("--?");
}

int WriteUsage(void (*fail)(const std::string& message)) {
  // The flush belongs to the test: fputs may only fill the buffer, and a full disk or closed
  // output would then go unnoticed.
  if (fputs(UsageText().c_str(), stdout) < 0 || fflush(stdout) != 0) {
    fail(std::string("standard output: cannot write: ") + strerror(errno));
    return kExitOutputFailed;
  }
  return kExitOk;
}

}  // namespace

const std::vector<OptionSpec>& OptionTable() {
  using option::Duration;
  using option::Flag;
  using option::Help;
  using option::Number;
  using option::Text;
  // Built at the first call and never changed, so the row pointers from Find and the names lent to
  // getopt_long stay valid. A row's position sets both its place in the help and its getopt value.
  // A null argument text makes the option take no value; a row whose target needs one must name
  // it, or Apply would get an empty string and refuse it. A line break in a help text starts a new
  // line, which UsageText indents.
  static const std::vector<OptionSpec> table = {
      {"plugin", 0, "PATH",
       "plug-in to load (default: cam.TOV.k418qmz.so beside this\nprogram, else " CAM_PLUGIN_DIR_FROM_BINDIR
       "/cam.TOV.k418qmz.so\nor ../lib/cam.TOV.k418qmz.so from its directory)",
       Text{&Options::plugin}},
      {"json", 0, nullptr, "one JSON object per image per line, then one line\n{\"summary\": {...}}",
       Flag{&Options::json}},
      {"csv", 0, nullptr, "one header line, then one CSV row per image", Flag{&Options::csv}},
      // Past a few hundred workers only cost (a pipe and a process each): a larger
      // number is refused, as a number that is not one, rather than cut silently.
      {"jobs", 'j', "N",
       "inspect N images at a time (default: the number of\nprocessors); the output is the same for any N",
       Number{&Options::jobs, "jobs", 1, kMaxJobs}},
      {"files-from", 0, "FILE",
       "also inspect the paths listed in FILE, one per line (LF or\nCR LF; '-': standard input)",
       Text{&Options::filesFrom}},
      {"files0-from", 0, "FILE",
       "also inspect the paths listed in FILE, each ended by NUL\n(as find -print0 writes them; '-': standard input)",
       Text{&Options::files0From}},
      {"recursive", 'r', nullptr, "a DIRECTORY stands for the files in its whole tree", Flag{&Options::recursive}},
      {"golden", 0, "FILE", "compare each image with the golden image FILE and list\nevery decoded field that differs",
       Text{&Options::golden}},
      {"sensor-name", 0, "NAME", "sensor name handed to SetSensorName before GetSensorType",
       Text{&Options::sensorName}},
      {"log-level", 0, "N",
       "set the plug-in's gHalLogLevel to N (default 0: silent);\nits HiLog lines go to stderr (1 errors ... 4 debug)",
       Number{&Options::logLevel}},
      {"plot", 0, "FILE.svg",
       "one image: the aperture sensitivity curve with the\ncalibration points and the six virtual apertures;\n"
       "several: the spread of the six virtual-aperture codes and\nof the autofocus lens positions, outliers named",
       Text{&Options::plot}},
      {"outliers", 0, "FILE",
       "several images: write every outlier of the spread plot's\nrule to FILE, one per line (CSV: "
       "file,column,value,median)",
       Text{&Options::outliers}},
      {"xlsx", 0, "FILE.xlsx",
       "also write a spreadsheet of the same columns, typed\ncells, failing rows highlighted, and a summary sheet",
       Text{&Options::xlsx}},
      {"limits", 0, "FILE",
       "check every image against the tolerance rules in FILE\n(CSV: field,lower,upper,pattern,required) and give the\n"
       "lot's capability (n, mean, s, min, max, Cp, Cpk) per rule",
       Text{&Options::limits}},
      {"report", 0, "FILE.html",
       "also write the lot as one self-contained web page: counts,\ncapability, spread plots, the images that failed",
       Text{&Options::report}},
      {"check", 0, nullptr,
       "exit 3 when some image failed its checksum, broke a rule\nof --limits or, without --limits, differs from the\n"
       "golden image (a gate for line scripts)",
       Flag{&Options::check}},
      {"timeout", 0, "SECONDS",
       "stop an image's inspection after SECONDS (default 10,\n0: no limit; fractions too: 0.5); its report says\n"
       "timed-out (a plug-in whose load takes longer: exit 2)",
       Duration{&Options::timeoutMs, kMaxTimeoutSeconds}},
      {"write-sample", 0, "FILE",
       Sprintf("write the built-in sample image (%zu bytes) and exit", HalCamera::kOtpImageSize),
       Text{&Options::writeSample}},
      {"help", 'h', nullptr, "show this help and exit", Help{}},
      {"version", 0, nullptr,
       "show the version, the build and the identity of the plug-in\nit loads, and exit (2: the plug-in cannot be "
       "loaded)",
       Flag{&Options::version}},
  };
  return table;
}

std::string OptionName(bool Options::*member) {
  return NameOf<option::Flag>(member);
}
std::string OptionName(std::string Options::*member) {
  return NameOf<option::Text>(member);
}
// An int member can belong to either of two kinds of row. For timeoutMs the search among the
// Number rows gives "--?", and the one among the Duration rows then finds --timeout.
std::string OptionName(int Options::*member) {
  const std::string number = NameOf<option::Number>(member);
  return number != "--?" ? number : NameOf<option::Duration>(member);
}

// The texts are put together once, and the reference stays valid for the rest of the run.
const UsageProse& Prose() {
  static const UsageProse prose = {kSynopsis, Description(), kNotes};
  return prose;
}

std::string UsageText() {
  std::string text = std::string("Usage: ") + kSynopsis + "\n" + Description() + "\nOptions:\n";
  for (const OptionSpec& o : OptionTable()) {
    std::string head = "  ";
    head += o.shortName != 0 ? std::string("-") + o.shortName + ", " : "";
    head += std::string("--") + o.name;
    if (o.argument != nullptr) {
      head += std::string(" ") + o.argument;
    }
    // Pads to the help column: "  -j, --jobs N" is 14 characters and gets 9 spaces. From 22
    // characters on a single space follows, so a longer head pushes its first help line to the
    // right. The test also keeps the unsigned subtraction from wrapping.
    head += head.size() + 1 < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : std::string(" ");
    std::string help = o.help;
    // Indents the continuation lines. Each step passes the line break and the 23 spaces just
    // inserted, landing on the first character of the next line.
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kHelpColumn + 1) {
      help.insert(at + 1, kHelpColumn, ' ');
    }
    text += head + help + "\n";
  }
  return text + "\n" + kNotes;
}

namespace {

using Fail = void (*)(const std::string& message);

// getopt_long's array and option string, made from the table.
void GetoptTables(std::vector<struct option>& longOptions, std::string& shortOptions) {
  // The leading colon makes getopt_long answer ':' for a missing value, which ParseOptions reports
  // apart from the '?' of an unknown option.
  shortOptions = ":";
  const std::vector<OptionSpec>& table = OptionTable();
  for (size_t row = 0; row < table.size(); ++row) {
    const OptionSpec& o = table[row];
    // An option with a letter answers with that letter in both its forms, so -j and --jobs reach
    // the same row. One without answers with its row: files-from, row 4, gives 1004. Find undoes
    // this.
    const int value = o.shortName != 0 ? o.shortName : kLongBase + static_cast<int>(row);
    longOptions.push_back({o.name, o.argument != nullptr ? required_argument : no_argument, nullptr, value});
    if (o.shortName != 0) {
      shortOptions += o.shortName;
      // A colon after the letter says that it takes a value; the present table gives ":j:rh".
      if (o.argument != nullptr) shortOptions += ':';
    }
  }
  // getopt_long finds the end of the array by this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});
}

// One option from the command line; -1 to go on, else the exit status.
int Apply(const OptionSpec& spec, const std::string& arg, Options& options, Fail fail) {
  const std::string name = std::string("--") + spec.name;
  if (std::holds_alternative<option::Help>(spec.target)) {
    // Help ends the parsing as soon as it is reached: later options are not looked at, but an
    // error in an earlier one has already been reported.
    return WriteUsage(fail);
  }
  if (const auto* flag = std::get_if<option::Flag>(&spec.target)) {
    options.*flag->member = true;
    return -1;
  }
  if (const auto* text = std::get_if<option::Text>(&spec.target)) {
    // An empty text member stands for an option that was not given, as in main's test of `limits`.
    // Without this refusal, "--limits=" would silently turn the check off.
    if (arg.empty()) {
      fail("option '" + name + "' needs a non-empty value");
      return kExitBadInput;
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    options.*text->member = arg;
    return -1;
  }
  if (const auto* duration = std::get_if<option::Duration>(&spec.target)) {
    // ParseSeconds writes straight to the member, but only when it succeeds.
    if (!ParseSeconds(arg, duration->maxSeconds, options.*duration->member)) {
      fail(name + ": '" + arg + "' is not a number of seconds (0 to " + std::to_string(duration->maxSeconds) + ")");
      return kExitBadInput;
    }
    return -1;
  }
  // What remains has to be a Number; a kind of target without a branch above would make std::get
  // throw.
  const auto& number = std::get<option::Number>(spec.target);
  int value = 0;
  // Without a unit any int is accepted and the range is not looked at. With one, min and max are
  // both allowed values: "--jobs 0" is refused, "--jobs 1" is not.
  if (number.unit == nullptr) {
    if (!ParseInt(arg, value)) {
      fail(name + ": '" + arg + "' is not an integer");
      return kExitBadInput;
    }
  } else if (!ParseInt(arg, value) || value < number.min || value > number.max) {
    fail(name + ": '" + arg + "' is not a number of " + number.unit + " (" + std::to_string(number.min) + " to " +
         std::to_string(number.max) + ")");
    return kExitBadInput;
  }
  // Stored only after the range test, so a refused number never reaches the options.
  options.*number.member = value;
  return -1;
}

// The options that do not go together; -1 if they all do, else the exit status.
int CheckCombination(const Options& options, Fail fail) {
  if (!options.writeSample.empty() &&
      (!options.images.empty() || !options.filesFrom.empty() || !options.files0From.empty())) {
    fail(OptionName(&Options::writeSample) + " takes no IMAGE");
    return kExitBadInput;
  }
  if (options.json && options.csv) {
    fail(OptionName(&Options::json) + " and " + OptionName(&Options::csv) + ": choose one output form");
    return kExitBadInput;
  }
  // Counts the sources that want standard input, each as 0 or 1. IMAGE '-' given twice still
  // counts once, while "--files-from - -" counts 2 and is refused.
  const int stdinReaders = (options.filesFrom == "-") + (options.files0From == "-") +
                           static_cast<int>(std::count(options.images.begin(), options.images.end(), "-") != 0);
  if (stdinReaders > 1) {
    // The images count for at most one reader, so with two or more at least one list is '-'. If it
    // is not files-from, it is files0-from.
    fail(OptionName(options.filesFrom == "-" ? &Options::filesFrom : &Options::files0From) +
         " - and IMAGE - or another list - all want standard input");
    return kExitBadInput;
  }
  return -1;
}

}  // namespace

// Returns -1 to go on, else the exit status; after an error `options` may be partly filled. The
// scan starts at getopt's global optind, which is not reset here, so a second call in the same
// process would not start at the first argument.
int ParseOptions(int argc, char** argv, Options& options, void (*fail)(const std::string& message)) {
  std::vector<struct option> longOptions;
  std::string shortOptions;
  GetoptTables(longOptions, shortOptions);
  opterr = 0;  // our own messages, under the program's name
  int value;
  while ((value = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    if (value == ':') {
      // For a missing value optopt holds the option's own value, a letter or kLongBase plus the
      // row, which is what NameOfValue takes.
      fail("option '" + NameOfValue(optopt) + "' needs a value (see --help)");
      return kExitBadInput;
    }
    const OptionSpec* spec = Find(value);
    if (spec == nullptr) {
      fail(std::string("unknown or ambiguous option '") + argv[optind - 1] + "' (see --help)");
      return kExitBadInput;
    }
    // optarg is null for an option without a value, and a std::string must not be made from null.
    if (const int status = Apply(*spec, optarg != nullptr ? optarg : "", options, fail); status >= 0) {
      return status;
    }
  }
  // By default GNU getopt_long moves the operands behind the options, so what is left from optind
  // on is the images, in the order given.
  for (int i = optind; i < argc; ++i) {
    options.images.emplace_back(argv[i]);
  }
  // Checked after the whole command line is read, so the order of the options does not matter.
  return CheckCombination(options, fail);
}

}  // namespace inspector
