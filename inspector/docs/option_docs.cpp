// Writes the inspector's manual page and its bash completion from the option table and
// the prose of --help, so that the three never disagree. Run by the build:
//   k418qmz-inspect-docs man TEMPLATE OUTPUT VERSION PLUGIN_INSTALL_DIR
//   k418qmz-inspect-docs bash-completion OUTPUT
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "inspector/options.h"

namespace {

using inspector::OptionSpec;

// Empty lines stay in the result as empty strings, which Paragraphs relies on to find its breaks.
// A final newline adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Paragraphs of prose (blank-line separated), each one line.
std::vector<std::string> Paragraphs(const std::string& text) {
  // Starting with one empty paragraph keeps back() valid from the first line on.
  std::vector<std::string> paragraphs(1);
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) {
      // A new paragraph opens only after one that has text, so leading blank lines and runs of
      // them leave no empty entries in between.
      if (!paragraphs.back().empty()) paragraphs.emplace_back();
      continue;
    }
    paragraphs.back() += (paragraphs.back().empty() ? "" : " ") + line;
  }
  // Drops the paragraph opened by trailing blank lines; for empty text the result is an empty
  // vector.
  if (paragraphs.back().empty()) paragraphs.pop_back();
  return paragraphs;
}

// Text as roff reads it literally: backslashes and minus signs escaped, and no line that
// starts like a request.
std::string Roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    // "\&" has no width, but it keeps a leading dot or quote from being read as the start of a
    // request. The start of the string counts as a line start, since callers put most of these
    // texts on a line of their own.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare "-" may be typeset as a hyphen, and an option copied from the page would then not
      // work.
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// .TP takes the next line as the tag and what follows as the indented body, so the head has to
// stay on one line. The font escapes are added around the Roff() calls; passed through Roff, their
// backslashes would be printed.
std::string ManOption(const OptionSpec& o) {
  std::string head;
  if (o.shortName != 0) head += std::string("\\fB\\-") + o.shortName + "\\fR, ";
  head += "\\fB" + Roff(std::string("--") + o.name) + "\\fR";
  if (o.argument != nullptr) head += " \\fI" + Roff(o.argument) + "\\fR";
  std::string help = o.help;
  // Line breaks made for the --help layout become spaces, so that roff fills the text itself.
  for (char& c : help) {
    if (c == '\n') c = ' ';
  }
  return ".TP\n" + head + "\n" + Roff(help) + "\n";
}

// "Exit status: 0 this, 1 that, ..." as one tagged paragraph per status.
std::string ManExitStatus(const std::string& paragraph) {
  // The caller must have checked the prefix, because substr throws on a paragraph shorter than it.
  std::string list = paragraph.substr(strlen("Exit status: "));
  // A status is a number, or several joined by slashes, at the start or after ", " and followed by
  // a space. Other commas stay part of the text.
  static const std::regex kStatus("(^|, )([0-9]+(/[0-9]+)*) ");
  std::vector<std::pair<std::string, size_t>> starts;  // status, where its text starts
  std::vector<size_t> ends;
  for (std::sregex_iterator m(list.begin(), list.end(), kStatus), end; m != end; ++m) {
    // Each match ends the text of the status before it, and the list's end closes the last one.
    // For "0 fine, 1 bad." the starts are 2 and 10 and the ends 6 and 14, giving "fine" and "bad."
    // before the final period is cut.
    if (!starts.empty()) ends.push_back(static_cast<size_t>(m->position(0)));
    starts.emplace_back((*m)[2].str(), static_cast<size_t>(m->position(0) + m->length(0)));
  }
  ends.push_back(list.size());
  if (starts.empty()) return ".PP\n" + Roff(list) + "\n";
  std::string out;
  for (size_t i = 0; i < starts.size(); ++i) {
    std::string text = list.substr(starts[i].second, ends[i] - starts[i].second);
    if (i + 1 == starts.size() && !text.empty() && text.back() == '.') text.pop_back();
    out += ".TP\n.B " + starts[i].first + "\n" + Roff(text) + "\n";
  }
  return out;
}

void Replace(std::string& text, const std::string& mark, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contains its own mark cannot
  // loop forever.
  for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size()) {
    text.replace(at, mark.size(), value);
  }
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing before the test flushes the buffer, so a write that fails only then, as on a full
  // disk, is still reported. A failed open ends up here too.
  out.close();
  if (!out) {
    (void)fprintf(stderr, "k418qmz-inspect-docs: %s: cannot write\n", path.c_str());
    return false;
  }
  return true;
}

int WriteManual(const std::string& templatePath, const std::string& output, const std::string& version,
                const std::string& pluginDir) {
  std::ifstream in(templatePath, std::ios::binary);
  std::stringstream page;
  page << in.rdbuf();
  if (!in) {
    (void)fprintf(stderr, "k418qmz-inspect-docs: %s: cannot read\n", templatePath.c_str());
    return 1;
  }
  const inspector::UsageProse& prose = inspector::Prose();
  std::string description;
  for (const std::string& p : Paragraphs(prose.description)) description += ".PP\n" + Roff(p) + "\n";
  std::string notes;
  std::string exitStatus;
  for (const std::string& p : Paragraphs(prose.notes)) {
    // The exit status paragraph moves out of the notes into its own section; the other paragraphs
    // keep their order.
    if (p.rfind("Exit status: ", 0) == 0) {
      exitStatus += ManExitStatus(p);
    } else {
      notes += ".PP\n" + Roff(p) + "\n";
    }
  }
  std::string options;
  for (const OptionSpec& o : inspector::OptionTable()) options += ManOption(o);
  std::string synopsis = prose.synopsis;
  // Only the first word, the command, is set in bold. Without a space, npos makes substr take the
  // whole synopsis.
  const size_t space = synopsis.find(' ');
  synopsis = "\\fB" + Roff(synopsis.substr(0, space)) + "\\fR" +
             (space == std::string::npos ? std::string() : Roff(synopsis.substr(space)));

  std::string text = page.str();
  Replace(text, "@VERSION@", Roff(version));
  Replace(text, "@PLUGIN_DIR_FROM_BINDIR@", Roff(CAM_PLUGIN_DIR_FROM_BINDIR));
  Replace(text, "@PLUGIN_INSTALL_DIR@", Roff(pluginDir));
  // From here on the marks include their newline: each block brings its own, and an empty block
  // removes the line instead of leaving a blank one.
  Replace(text, "@SYNOPSIS@\n", synopsis + "\n");
  Replace(text, "@DESCRIPTION@\n", description);
  Replace(text, "@OPTIONS@\n", options);
  Replace(text, "@NOTES@\n", notes);
  Replace(text, "@EXIT_STATUS@\n", exitStatus);
  // Also catches a block mark that is not at the end of its line, since Replace did not match it.
  // Inserted text is searched as well, so prose must not contain such a word. Nothing has been
  // written at this point.
  if (text.find('@') != std::string::npos && std::regex_search(text, std::regex("@[A-Z_]+@"))) {
    (void)fprintf(stderr, "k418qmz-inspect-docs: %s: a placeholder is left unfilled\n", templatePath.c_str());
    return 1;
  }
  return WriteFile(output, text) ? 0 : 1;
}

// The completion an option's value gets: files (of one extension where the argument
// names it, as FILE.svg) for a FILE or PATH, nothing for a number or a name.
std::string ValueCompletion(const std::string& argument) {
  if (argument.find("FILE") == std::string::npos && argument.find("PATH") == std::string::npos) {
    return "COMPREPLY=()";
  }
  const size_t dot = argument.find('.');
  // The text after the first dot becomes the helper's second argument: "FILE.svg" passes 'svg'. It
  // lands in single quotes, so it must not contain one.
  if (dot == std::string::npos) return "_k418qmz_inspect_files \"$cur\"";
  return "_k418qmz_inspect_files \"$cur\" '" + argument.substr(dot + 1) + "'";
}

int WriteCompletion(const std::string& output) {
  std::string words;
  std::string cases;
  for (const OptionSpec& o : inspector::OptionTable()) {
    std::string names;  // the case pattern: "-j|--jobs"
    if (o.shortName != 0) names = std::string("-") + o.shortName + "|";
    names += std::string("--") + o.name;
    words += words.empty() ? "--" : " --";
    words += o.name;
    if (o.shortName != 0) words += std::string(" -") + o.shortName;
    // Options without a value get no case, so the word after them is completed like any other, as
    // an option or a file.
    if (o.argument != nullptr) {
      cases += "    " + names + ")\n      " + ValueCompletion(o.argument) + "\n      return\n      ;;\n";
    }
  }
  // The helper sets IFS to a newline so that file names with spaces stay whole. It is local
  // because the option words passed to compgen -W are separated by spaces and need the default.
  // For "--name=val" with the cursor on "val", prev is first "=" and then moves back to "--name",
  // so the same case serves both spellings.
  std::string text =
      "# bash completion for k418qmz-inspect, generated from its option table\n"
      "\n"
      "# Files and directories under $1; with $2, only files ending in .$2.\n"
      "_k418qmz_inspect_files() {\n"
      "  local IFS=$'\\n'\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  if [[ -n $2 ]]; then\n"
      "    COMPREPLY=($(compgen -d -- \"$1\") $(compgen -f -X \"!*.$2\" -- \"$1\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -f -- \"$1\"))\n"
      "  fi\n"
      "}\n"
      "\n"
      "_k418qmz_inspect() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
      "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # --option=value: bash splits it at '=' into three words.\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  fi\n"
      "  case $prev in\n" +
      cases +
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W '" +
      words +
      "' -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  _k418qmz_inspect_files \"$cur\"\n"
      "}\n"
      "complete -F _k418qmz_inspect k418qmz-inspect\n";
  return WriteFile(output, text) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // argc counts the program name, so the four operands of "man" make six. The exit status is 1
  // when a page or script could not be produced and 2 for wrong usage.
  if (argc == 6 && strcmp(argv[1], "man") == 0) {
    return WriteManual(argv[2], argv[3], argv[4], argv[5]);
  }
  if (argc == 3 && strcmp(argv[1], "bash-completion") == 0) {
    return WriteCompletion(argv[2]);
  }
  (void)fprintf(stderr,
                "usage: k418qmz-inspect-docs man TEMPLATE OUTPUT VERSION PLUGIN_INSTALL_DIR\n"
                "       k418qmz-inspect-docs bash-completion OUTPUT\n");
  return 2;
}
