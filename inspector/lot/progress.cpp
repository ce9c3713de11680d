// The progress line.
#include "inspector/lot/progress.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <utility>

#include "inspector/text/format.h"

namespace inspector {
namespace {

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string Duration(double seconds) {
  const long s = std::lround(seconds);
  if (s >= 3600) {
    return Sprintf("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  }
  return Sprintf("%ld:%02ld", s / 60, s % 60);
}

}  // namespace

std::string ProgressText(size_t done, size_t total, double elapsedSeconds) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " images";
  if (done == 0 || elapsedSeconds <= 0) {
    return text;
  }
  const double rate = static_cast<double>(done) / elapsedSeconds;
  text += ", " + (rate >= 10 ? Sprintf("%.0f", rate) : Sprintf("%.1f", rate)) + " images/s";
  if (done < total) {
    text += ", ETA " + Duration(static_cast<double>(total - done) / rate);
  }
  return text;
}

Progress::Progress(FILE* out, size_t total, bool enabled, Clock clock)
    : out_(out), total_(total), enabled_(enabled), clock_(clock ? std::move(clock) : Clock(MonotonicSeconds)) {
  if (enabled_) {
    start_ = clock_();
  }
}

Progress Progress::ForStderr(size_t total) {
  return Progress(stderr, total, isatty(STDERR_FILENO) == 1);
}

void Progress::Update(size_t done) {
  if (!enabled_) {
    return;
  }
  const double now = clock_();
  if (drawn_ && now - last_ < kInterval) {
    return;
  }
  last_ = now;
  // Carriage return and clear to the end of the line: a shorter text leaves nothing
  // of the longer one before it.
  Draw("\r\x1b[K" + ProgressText(done, total_, now - start_));
  drawn_ = true;
}

void Progress::Draw(const std::string& text) {
  // A progress line that cannot be drawn is no reason to stop the lot, and nothing is
  // left to tell anyone when the terminal itself fails.
  (void)fputs(text.c_str(), out_);
  (void)fflush(out_);
}

void Progress::Erase() {
  if (!enabled_ || !drawn_) {
    return;
  }
  Draw("\r\x1b[K");
  drawn_ = false;
}

}  // namespace inspector
