// What the run writes on standard output and standard error: the report in order, one
// line per message, and the end of the run when an output cannot take what it is given.
#pragma once

#include <string>
#include <string_view>

#include "inspector/lot/batch.h"
#include "inspector/lot/progress.h"

namespace inspector {

inline constexpr const char* kProgram = "k418qmz-inspect";

// One line on stderr under the program's name, control bytes escaped; the progress
// line, if any, is erased first and the report written so far is flushed.
void Say(const std::string& message);
// The line Say writes (for a line made before it can be said, as a watchdog's).
std::string SayLine(const std::string& message);

// The progress line that Say and the children's output erase first (null: none).
void SetProgressLine(Progress* progress);

// Writes to stderr. Nothing is left to tell anyone when stderr itself fails, so the
// result only says whether it went.
bool ToStderr(std::string_view text);

// The output cannot take the report: one line naming it and why, and the run stops
// (a reader that went away ends it by SIGPIPE, quietly, as other tools end).
[[noreturn]] void EndByOutputFailure(const std::string& output, int error);

// Writes `text` to stdout; false (with errno) if it could not be written.
bool WriteReport(const std::string& text);
void WriteReportOrEnd(const std::string& text);

// What the child wrote to stderr (the plug-in's HiLog lines) goes on as it is; what
// the plug-in printed on its stdout goes to stderr too, each line tagged: it never
// reaches the report.
void PassOnChildOutput(const std::string& name, const ImageOutcome& outcome);

}  // namespace inspector
