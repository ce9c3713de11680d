// The lot page opened in a real browser (Debian's chromium, headless): the text it reads
// back is the lot's, no markup from a file name or serial became an element, and it
// renders at a phone's and a desktop's window size (the screenshots stay in the test's
// directory to be looked at). Skipped, saying so, where chromium is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inspector/text/format.h"
#include "inspector/gate/lot_page.h"
#include "lot_page_fixture.h"

extern char** environ;

namespace inspector::gate {
namespace {

std::string FindChromium() {
  const char* path = getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string file = dir + "/" + name;
      if (access(file.c_str(), X_OK) == 0) return file;
    }
  }
  return "";
}

// Runs `argv` with a time limit (timeout(1)); its standard output, stderr dropped.
std::string RunCommand(std::vector<std::string> argv, int& status) {
  argv.insert(argv.begin(), {"timeout", "120"});
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int pipes[2];
  EXPECT_EQ(pipe(pipes), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipes[0]);
  posix_spawn_file_actions_addclose(&actions, pipes[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipes[1]);
  std::string out;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(pipes[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipes[0]);
  status = -1;
  if (spawned == 0) waitpid(pid, &status, 0);
  return out;
}

// Text as the browser writes it back into the serialised DOM.
std::string DomText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

class LotPageInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    if (chromium_.empty()) {
      GTEST_SKIP() << "chromium is not installed (tools/install_deps.sh installs it): the lot page was NOT opened "
                      "in a browser";
    }
    char dir[] = "/tmp/lot_page_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    page_ = dir_ + "/lot.html";
    std::ofstream(page_) << LotPageHtml(test::SampleLot());
  }
  void TearDown() override {
    if (!dir_.empty()) {
      int status = 0;
      RunCommand({"rm", "-rf", dir_}, status);
    }
  }

  // The browser's flags: no sandbox (tests may run as root), a profile of its own (tests
  // run side by side), nothing fetched in the background.
  std::vector<std::string> Browser(const std::string& what) const {
    return {chromium_,
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--no-first-run",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-component-update",
            "--hide-scrollbars",
            "--user-data-dir=" + dir_ + "/profile",
            what,
            "file://" + page_};
  }

  std::string chromium_, dir_, page_;
};

TEST_F(LotPageInBrowser, TheTextReadBackIsTheLots) {
  int status = 0;
  const std::string dom = RunCommand(Browser("--dump-dom"), status);
  ASSERT_EQ(status, 0) << dom;
  ASSERT_NE(dom.find("<h1>K418QMZ lot report</h1>"), std::string::npos) << dom;
  const LotPage lot = test::SampleLot();
  for (const PageCount& c : lot.counts) {
    EXPECT_NE(dom.find("<dt>" + c.label + "</dt><dd>" + std::to_string(c.value) + "</dd>"), std::string::npos)
        << c.label;
  }
  for (const PageImage& image : lot.failed) {
    EXPECT_NE(dom.find("<td class=\"file\" data-label=\"File\">" + DomText(image.file) + "</td>"), std::string::npos)
        << image.file;
    for (const std::string& reason : image.reasons) {
      EXPECT_NE(dom.find("<li>" + DomText(reason) + "</li>"), std::string::npos) << reason;
    }
  }
  // Markup in a file name or serial stayed text: the browser made no element of it.
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(dom.find("<b>.bin"), std::string::npos);
  // The capability rows, worst first, with the figures worked out here: the aperture
  // code's values sum to 3158 over 9; one of them (361) is above 360.
  const size_t code =
      dom.find("<tr><td class=\"l\">virtual_va.entries.0.code</td><td>2</td><td>340 to 360</td><td>9</td><td>" +
               Sprintf("%.6g", 3158.0 / 9) + "</td>");
  const size_t lens1 =
      dom.find("<tr><td class=\"l\">af.points.1.lens_pos</td><td>3</td><td>at least 200</td><td>9</td>");
  const size_t lens3 = dom.find("<tr><td class=\"l\">af.points.3.lens_pos</td><td>4</td><td>380 to 420</td><td>9</td>");
  ASSERT_NE(code, std::string::npos) << dom;
  ASSERT_NE(lens1, std::string::npos);
  ASSERT_NE(lens3, std::string::npos);
  EXPECT_LT(code, lens1);
  EXPECT_LT(lens1, lens3);
  EXPECT_NE(dom.find("<td class=\"bad\">1</td>", code), std::string::npos);
  EXPECT_NE(dom.find("undefined (no deviation)", lens3), std::string::npos);
  // One spread plot per rule, the limits drawn.
  size_t plots = 0;
  for (size_t at = dom.find("<svg"); at != std::string::npos; at = dom.find("<svg", at + 1)) ++plots;
  EXPECT_EQ(plots, lot.rules.size());
  EXPECT_NE(dom.find(">LSL 340</text>"), std::string::npos);
  EXPECT_NE(dom.find(">USL 360</text>"), std::string::npos);
}

// Width and height from a PNG's header.
bool PngSize(const std::string& file, uint32_t& width, uint32_t& height) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (memcmp(head, kSignature, sizeof kSignature) != 0 || memcmp(head + 12, "IHDR", 4) != 0) return false;
  width = (uint32_t{head[16]} << 24) | (uint32_t{head[17]} << 16) | (uint32_t{head[18]} << 8) | head[19];
  height = (uint32_t{head[20]} << 24) | (uint32_t{head[21]} << 16) | (uint32_t{head[22]} << 8) | head[23];
  return true;
}

TEST_F(LotPageInBrowser, RendersAtAPhonesAndADesktopsSize) {
  const struct { uint32_t width, height; } sizes[] = {{390, 844}, {1366, 900}};
  for (const auto& size : sizes) {
    const std::string shot = Sprintf("lot_page_%ux%u.png", size.width, size.height);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string path = std::string(cwd) + "/" + shot;
    unlink(path.c_str());
    std::vector<std::string> args = Browser("--screenshot=" + path);
    args.insert(args.end() - 1, Sprintf("--window-size=%u,%u", size.width, size.height));
    int status = 0;
    RunCommand(args, status);
    EXPECT_EQ(status, 0) << shot;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(PngSize(path, width, height)) << shot << " is not a PNG";
    EXPECT_EQ(width, size.width) << shot;
    EXPECT_EQ(height, size.height) << shot;
  }
}

}  // namespace
}  // namespace inspector::gate
