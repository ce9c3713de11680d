// Result codes, size limits and the export marker shared by the bounds-checked functions.
#pragma once

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
#define BOUNDED_EXTERN_C extern "C"
#else
#define BOUNDED_EXTERN_C
#endif

// The export map decides what leaves the plug-in; default visibility keeps these
// functions callable from the library's own objects when they are linked statically.
#define BOUNDED_API BOUNDED_EXTERN_C __attribute__((visibility("default")))

typedef int errno_t;

enum {
  BOUNDED_EOK = 0,
  BOUNDED_EINVAL = 22,
  BOUNDED_ERANGE = 34,
  BOUNDED_EOVERLAP = 54,
  BOUNDED_DEST_RESET_FLAG = 0x80,
  BOUNDED_EINVAL_DEST_RESET = BOUNDED_EINVAL + BOUNDED_DEST_RESET_FLAG,     /* 150 */
  BOUNDED_ERANGE_DEST_RESET = BOUNDED_ERANGE + BOUNDED_DEST_RESET_FLAG,     /* 162 */
  BOUNDED_EOVERLAP_DEST_RESET = BOUNDED_EOVERLAP + BOUNDED_DEST_RESET_FLAG, /* 182 */
};

#define BOUNDED_MAX_DEST_LEN ((size_t)0x7fffffffUL)
#define BOUNDED_MAX_WIDE_DEST_LEN ((size_t)0x1fffffffUL)
