// Bounds-checked formatted input (scanf family). Every %s, %c and %[ destination is
// followed in the argument list by its capacity in characters, passed as a 32-bit
// unsigned value; every other storing conversion takes only a pointer.
#pragma once

#include <stdarg.h>
#include <stdio.h>
#include "bounded_api/common.h"

/* Block size of the private file buffer and the initial floating-point text size. */
#define SCAN_READ_BLOCK 1024
#define SCAN_FLOAT_TEXT_SIZE 350

/* ScanSource.mode bits. */
#define SCAN_SOURCE_STRING 1u /* memory string */
#define SCAN_SOURCE_FILE 2u   /* file read through the private buffer */
#define SCAN_SOURCE_STREAM 4u /* stream read directly (fgetc/ungetc, fgetwc/ungetwc) */
#define SCAN_SOURCE_LOADED 8u /* added once the private buffer holds file data */

/* Where an engine reads from; the entry points set it up. */
typedef struct ScanSource {
  unsigned int mode;   /* SCAN_SOURCE_* bits */
  char* fileBuffer;    /* private buffer (heap), null until the first refill */
  const char* cur;     /* current read position in the string or buffer */
  size_t remaining;    /* bytes left in the string or buffer */
  FILE* stream;        /* the platform stream (file and stream modes) */
  size_t fileConsumed; /* bytes consumed from the buffer since the start of the call */
  long startPos;       /* ftell at the start of the call (file mode) */
} ScanSource;

/* Engines: values stored, -1 when the input ended before anything was done, -2 after a
 * format error or a null destination (see the entry points for the public mapping). */
BOUNDED_API int SecInputS(ScanSource* source, const char* format, va_list argList);
BOUNDED_API int SecInputSW(ScanSource* source, const wchar_t* format, va_list argList);

/* Empty the first string destination of a format whose input string was rejected. */
BOUNDED_API void SecClearDestBuf(const char* buffer, const char* format, va_list argList);
BOUNDED_API void SecClearDestBufW(const wchar_t* buffer, const wchar_t* format, va_list argList);

BOUNDED_API int scanf_s(const char* format, ...);
BOUNDED_API int wscanf_s(const wchar_t* format, ...);
BOUNDED_API int vscanf_s(const char* format, va_list argList);
BOUNDED_API int vwscanf_s(const wchar_t* format, va_list argList);
BOUNDED_API int fscanf_s(FILE* stream, const char* format, ...);
BOUNDED_API int fwscanf_s(FILE* stream, const wchar_t* format, ...);
BOUNDED_API int vfscanf_s(FILE* stream, const char* format, va_list argList);
BOUNDED_API int vfwscanf_s(FILE* stream, const wchar_t* format, va_list argList);
BOUNDED_API int sscanf_s(const char* buffer, const char* format, ...);
BOUNDED_API int swscanf_s(const wchar_t* buffer, const wchar_t* format, ...);
BOUNDED_API int vsscanf_s(const char* buffer, const char* format, va_list argList);
BOUNDED_API int vswscanf_s(const wchar_t* buffer, const wchar_t* format, va_list argList);
