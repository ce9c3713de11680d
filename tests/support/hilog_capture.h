// Captures every HiLog call of the plug-in: the test programs define the platform
// functions themselves, so each call lands here instead of in the stand-in.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace testsupport {

struct LogRecord {
  int type = 0;
  int level = 0;
  uint32_t domain = 0;
  std::string tag;
  uint32_t dict[2] = {0, 0};
  const char* formatPtr = nullptr;  // where the format string lies (in _hilog_)
  std::string format;               // the format string as passed
  unsigned int taskId = 0;          // the first argument after the format
  std::string text;                 // formatted with the {public} markers removed
};

// Snapshot of everything captured since the last ClearLogs().
std::vector<LogRecord> CapturedLogs();
void ClearLogs();

// The task id the capture's ffrt_this_task_get_id hands out for the calling thread.
unsigned int CurrentTaskId();

// Records whose format contains the given text (e.g. "SetOTP<172>").
std::vector<LogRecord> LogsContaining(const std::string& needle);

}  // namespace testsupport
