// The two platform services the plug-in imports. On a device the platform provides
// them; here libdevice_platform.so does, and any host process may define its own.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// type: the log type (3, core service); level: 3 DEBUG, 4 INFO, 5 WARN, 6 ERROR;
// dict: two 32-bit words (build-id word, offset of fmt in the _hilog_ section);
// fmt: a HiLog format whose conversions carry the "{public}" marker.
__attribute__((visibility("default"))) int HiLogPrintDict(int type, int level, unsigned int domain, const char* tag,
                                                          const uint32_t* dict, const char* fmt, ...);

// Identity of the task (here: the thread) that runs the caller.
__attribute__((visibility("default"))) uint64_t ffrt_this_task_get_id(void);

#ifdef __cplusplus
}
#endif
