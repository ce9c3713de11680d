// Standard output and standard error of a run.
#include "inspector/lot/output.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "inspector/exit_status.h"
#include "inspector/text/file_name.h"

namespace inspector {
namespace {

Progress* g_progress = nullptr;  // erased before any line goes to stderr

// A reader that went away (`| head`) ends the run as it ends other tools: quietly, by
// the signal that the write would have raised.
[[noreturn]] void EndByBrokenPipe() {
  (void)signal(SIGPIPE, SIG_DFL);  // cannot fail for SIGPIPE
  (void)raise(SIGPIPE);            // if it returns, the exit below says the same
  _exit(128 + SIGPIPE);
}

// The report written so far goes out before a line on stderr, so that the two keep
// their order on a terminal. A failed flush stays on the stream (ferror), where the
// next report write finds it and ends the run.
void FlushReport() {
  (void)fflush(stdout);
}

}  // namespace

std::string SayLine(const std::string& message) {
  return std::string(kProgram) + ": " + EscapeFileName(message) + "\n";
}

void Say(const std::string& message) {
  FlushReport();
  if (g_progress != nullptr) g_progress->Erase();
  ToStderr(SayLine(message));
}

void SetProgressLine(Progress* progress) {
  g_progress = progress;
}

bool ToStderr(std::string_view text) {
  return text.empty() || fwrite(text.data(), 1, text.size(), stderr) == text.size();
}

[[noreturn]] void EndByOutputFailure(const std::string& output, int error) {
  if (error == EPIPE) {
    EndByBrokenPipe();
  }
  Say(output + ": cannot write: " + strerror(error != 0 ? error : EIO));
  _exit(kExitOutputFailed);
}

bool WriteReport(const std::string& text) {
  return text.empty() || (fwrite(text.data(), 1, text.size(), stdout) == text.size() && ferror(stdout) == 0);
}

void WriteReportOrEnd(const std::string& text) {
  if (!WriteReport(text)) {
    EndByOutputFailure("standard output", errno);
  }
}

void PassOnChildOutput(const std::string& name, const ImageOutcome& outcome) {
  if (!outcome.err.empty()) {
    FlushReport();
    if (g_progress != nullptr) g_progress->Erase();
    ToStderr(outcome.err);
  }
  const std::string& out = outcome.out;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = std::min(out.find('\n', at), out.size());
    Say(name + ": plug-in stdout: " + out.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace inspector
