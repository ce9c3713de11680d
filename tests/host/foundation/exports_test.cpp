// What the plug-in file itself shows: its exports, soname, the _hilog_ section, the
// build-id note.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <ctype.h>
#include <stdio.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/elf_file.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/plugin_loader.h"

namespace {

// Collects the names listed between "global:" and "local:" in the export map. Anything other than
// a letter, digit or underscore ends a word, so the separators and line breaks need no handling of
// their own.
std::set<std::string> ExportMapSymbols() {
  std::ifstream in(CAM_EXPORT_MAP);
  std::stringstream text;
  text << in.rdbuf();
  std::string body = text.str();
  const size_t global = body.find("global:");
  const size_t local = body.find("local:");
  std::set<std::string> out;
  // The 7 is the length of "global:", so the list starts just behind the label and stops before
  // "local:".
  const std::string list = body.substr(global + 7, local - global - 7);
  std::string word;
  // The added semicolon ends the last word, which would otherwise stay in the buffer and be lost.
  for (char c : list + ";") {
    if (isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word.push_back(c);
    } else if (!word.empty()) {
      out.insert(word);
      word.clear();
    }
  }
  return out;
}

// Runs nm on the plug-in and keeps the last field of each line. The argument which is the nm
// option that picks defined or undefined symbols. A failed popen gives an empty set, so a caller
// has to check for that before trusting a comparison.
std::set<std::string> DynamicSymbols(const std::string& which) {
  std::set<std::string> out;
  const std::string command = "nm -D " + which + " " + testsupport::PluginPath();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) {
      words.push_back(w);
    }
    if (!words.empty()) {
      out.insert(words.back());  // "<address> <kind> <name>" or "<kind> <name>"
    }
  }
  pclose(pipe);
  return out;
}

TEST(PluginFile, ExportsExactlyTheListedSymbols) {
  const std::set<std::string> listed = ExportMapSymbols();
  // A map that yields few names would weaken the comparison below, so a minimum count is asked for
  // first.
  ASSERT_GT(listed.size(), 40u) << "could not read " << CAM_EXPORT_MAP;
  const std::set<std::string> exported = DynamicSymbols("--defined-only");
  // With an empty set the first loop would pass without checking anything.
  ASSERT_FALSE(exported.empty()) << "nm -D gave nothing";
  for (const std::string& s : exported) {
    EXPECT_TRUE(listed.count(s)) << "exported but not in the list: " << s;
  }
  for (const std::string& s : listed) {
    EXPECT_TRUE(exported.count(s)) << "listed but not exported: " << s;
  }
}

TEST(PluginFile, SonameAndImports) {
  FILE* pipe = popen(("readelf -dW " + testsupport::PluginPath()).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string dynamic;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    // fgets returns at most 511 characters at a time; appending the pieces restores longer lines
    // before the search.
    dynamic += line;
  }
  pclose(pipe);
  // The brackets are part of the search, so a longer or shorter soname does not match.
  EXPECT_NE(dynamic.find("Library soname: [cam.TOV.k418qmz.so]"), std::string::npos) << dynamic;
  // Both platform functions stay undefined imports so that any host can supply them.
  const std::set<std::string> imported = DynamicSymbols("--undefined-only");
  EXPECT_TRUE(imported.count("HiLogPrintDict"));
  EXPECT_TRUE(imported.count("ffrt_this_task_get_id"));
}

TEST(PluginFile, HilogSectionHoldsExactlyTheFormatStrings) {
  const testsupport::ElfFile elf = testsupport::ReadElfFile(testsupport::PluginPath());
  ASSERT_TRUE(elf.ok) << elf.error;
  const testsupport::ElfSection* hilog = elf.Find("_hilog_");
  ASSERT_NE(hilog, nullptr);
  // PROGBITS means the strings are stored in the file, and the ALLOC flag below that they are also
  // mapped when it is loaded.
  EXPECT_EQ(hilog->type, static_cast<uint32_t>(SHT_PROGBITS));
  EXPECT_TRUE(hilog->flags & SHF_ALLOC);
  EXPECT_FALSE(hilog->flags & SHF_WRITE) << "the section must be read-only";
  ASSERT_FALSE(hilog->bytes.empty());
  // NUL-terminated strings (with alignment padding between them), each of the shape
  // "T:%{public}u <function><<number>>: <text>".
  auto wellShaped = [](const std::string& text) {
    const std::string prefix = "T:%{public}u ";
    if (text.compare(0, prefix.size(), prefix) != 0) {
      return false;
    }
    size_t i = prefix.size();
    // An optional tilde admits the names of destructors.
    if (i < text.size() && text[i] == '~') {
      ++i;
    }
    const size_t nameStart = i;
    while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
      ++i;
    }
    if (i == nameStart || i >= text.size() || text[i] != '<') {
      return false;
    }
    // Steps over the '<' before noting where the digits start. In "T:%{public}u SetOTP<172>: " the
    // prefix ends at 13, the '<' is at 19, the digits start at 20 and i stops at 23, on the '>'.
    const size_t digitsStart = ++i;
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    // At least one digit is required. If the text ends right after the digits, compare sees an
    // empty piece and gives false.
    return i > digitsStart && text.compare(i, 3, ">: ") == 0;
  };
  size_t strings = 0;
  std::string current;
  for (uint8_t byte : hilog->bytes) {
    if (byte != 0) {
      current.push_back(static_cast<char>(byte));
      continue;
    }
    // Padding shows up as further zero bytes with nothing collected, so it is neither checked nor
    // counted as a string.
    if (!current.empty()) {
      EXPECT_TRUE(wellShaped(current)) << current;
      ++strings;
      current.clear();
    }
  }
  // Whatever is left here had no terminating zero before the section ended.
  EXPECT_TRUE(current.empty()) << "unterminated string at the end: " << current;
  // Guards against a section that holds little but padding, which the loop would accept.
  EXPECT_GT(strings, 10u);
}

TEST(PluginFile, HasAGnuBuildId) {
  const testsupport::ElfFile elf = testsupport::ReadElfFile(testsupport::PluginPath());
  ASSERT_TRUE(elf.ok) << elf.error;
  EXPECT_GE(elf.buildId.size(), 4u);
  EXPECT_NE(elf.Find(".note.gnu.build-id"), nullptr);
}

}  // namespace
