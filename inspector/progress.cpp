// The progress line.
#include "inspector/progress.h"

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <utility>

namespace inspector {
namespace {

// Keeps one status line redrawn in place with the count, the rate and the time left. The
// constructor reads the clock once for the start, Update redraws at most once per kInterval, and
// Erase wipes the line; `drawn_` tells both whether a line is showing. The default clock is
// monotonic, so setting the system time does not disturb the rate.
double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Rounds before splitting, so the seconds never show as 60: 3599.6 gives "1:00:00", and 75 gives
// "1:15".
std::string Duration(double seconds) {
  const long s = std::lround(seconds);
  char buf[32];
  if (s >= 3600) {
    snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  }
  return buf;
}

}  // namespace

std::string ProgressText(size_t done, size_t total, double elapsedSeconds) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " images";
  // Without a finished image or elapsed time there is no rate to divide by.
  if (done == 0 || elapsedSeconds <= 0) {
    return text;
  }
  // 30 of 120 images in 10 s is a rate of 3: "30/120 images, 3.0 images/s, ETA 0:30".
  const double rate = static_cast<double>(done) / elapsedSeconds;
  char buf[32];
  snprintf(buf, sizeof buf, rate >= 10 ? "%.0f" : "%.1f", rate);
  text += std::string(", ") + buf + " images/s";
  // Also keeps the unsigned subtraction from wrapping when `done` exceeds `total`.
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
  // Redirected to a file or pipe, stderr gets no control sequences.
  return Progress(stderr, total, isatty(STDERR_FILENO) == 1);
}

void Progress::Update(size_t done) {
  if (!enabled_) {
    return;
  }
  const double now = clock_();
  // The first update, and the first after Erase, draws at once whatever the interval.
  if (drawn_ && now - last_ < kInterval) {
    return;
  }
  last_ = now;
  // Carriage return and clear to the end of the line: a shorter text leaves nothing
  // of the longer one before it.
  fprintf(out_, "\r\x1b[K%s", ProgressText(done, total_, now - start_).c_str());
  fflush(out_);
  drawn_ = true;
}

void Progress::Erase() {
  if (!enabled_ || !drawn_) {
    return;
  }
  fputs("\r\x1b[K", out_);
  fflush(out_);
  drawn_ = false;
}

}  // namespace inspector
