// FFRT stand-in: without a task runtime every thread is its own task.
#include <sys/syscall.h>
#include <unistd.h>

#include "platform_api/hilog.h"

extern "C" uint64_t ffrt_this_task_get_id(void) {
  return static_cast<uint64_t>(syscall(SYS_gettid));
}
