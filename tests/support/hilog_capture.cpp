/*
 * Keeps each log call of the process as a LogRecord in one list, so that tests can ask what was
 * logged. HiLogPrintDict fills in the record and appends it, and the query functions copy or clear
 * the list under the same mutex. A forked child works on its own copy of the list.
 */
#include "tests/support/hilog_capture.h"

#include <stdarg.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

#include "platform_api/hilog.h"
#include "platform_api/hilog_text.h"

namespace testsupport {
namespace {

// A function-local static is built on first use, so logging works even during static
// initialisation.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::vector<LogRecord>& Records() {
  static std::vector<LogRecord> records;
  return records;
}

}  // namespace

std::vector<LogRecord> CapturedLogs() {
  std::lock_guard<std::mutex> lock(Mutex());
  return Records();
}

void ClearLogs() {
  std::lock_guard<std::mutex> lock(Mutex());
  Records().clear();
}

unsigned int CurrentTaskId() {
  return static_cast<unsigned int>(ffrt_this_task_get_id());
}

// Searches the format, not the finished text, so printed values are not found here.
std::vector<LogRecord> LogsContaining(const std::string& needle) {
  std::vector<LogRecord> out;
  for (const LogRecord& r : CapturedLogs()) {
    if (r.format.find(needle) != std::string::npos) {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace testsupport

extern "C" int HiLogPrintDict(int type, int level, unsigned int domain, const char* tag, const uint32_t* dict,
                              const char* fmt, ...) {
  testsupport::LogRecord r;
  r.type = type;
  r.level = level;
  r.domain = domain;
  r.tag = tag != nullptr ? tag : "";
  if (dict != nullptr) {
    r.dict[0] = dict[0];
    r.dict[1] = dict[1];
  }
  r.formatPtr = fmt;
  r.format = fmt != nullptr ? fmt : "";
  va_list args;
  va_start(args, fmt);
  va_list copy;
  // Reading an argument uses up a va_list: the copy gives the task id, and args still starts at
  // the first argument for vsnprintf.
  va_copy(copy, args);
  r.taskId = va_arg(copy, unsigned int);
  va_end(copy);
  const std::string plain = platform::PlainFormat(fmt);
  char text[2048];
  vsnprintf(text, sizeof text, plain.c_str(), args);
  va_end(args);
  r.text = text;
  std::lock_guard<std::mutex> lock(testsupport::Mutex());
  testsupport::Records().push_back(std::move(r));
  return 0;
}

extern "C" uint64_t ffrt_this_task_get_id(void) {
  // Distinct from the kernel thread id so a test can tell the two apart.
  return 0x10000u + static_cast<uint64_t>(syscall(SYS_gettid));
}
