// A progress line on stderr while a lot is inspected: one line that rewrites itself
// ("1200/10000 images, 850 images/s, ETA 0:10"), at most four times a second, erased at
// the end. Only for a terminal: with stderr redirected nothing is written at all, so
// logs and pipes see no carriage returns.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include <functional>
#include <string>

namespace inspector {

// The line's text for `done` of `total` images after `elapsedSeconds`. Rate and ETA
// are left out until there is something to measure.
std::string ProgressText(size_t done, size_t total, double elapsedSeconds);

class Progress {
 public:
  using Clock = std::function<double()>;  // seconds, monotonic

  static constexpr double kInterval = 0.25;  // seconds between two drawings

  // Draws on `out` only if `enabled`; the rate is counted from here. The default clock
  // is CLOCK_MONOTONIC.
  Progress(FILE* out, size_t total, bool enabled, Clock clock = {});
  // The progress line of a run: on stderr, enabled when stderr is a terminal.
  static Progress ForStderr(size_t total);

  // `done` images are finished. Draws when kInterval has passed since the last drawing
  // (the first call draws at once, so a slow first image shows the line too).
  void Update(size_t done);
  // Erases the line (carriage return, clear to end of line) if one was drawn. Call it
  // before anything else goes to the terminal that should not share the line, and at
  // the end; Update after it draws again.
  void Erase();

  bool enabled() const { return enabled_; }

 private:
  void Draw(const std::string& text);

  FILE* out_;
  size_t total_;
  bool enabled_;
  Clock clock_;
  double start_ = 0;
  double last_ = 0;
  bool drawn_ = false;
};

}  // namespace inspector
