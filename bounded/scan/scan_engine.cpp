// The two exported engines and the destination clearing for rejected input strings.
// The exported forms take the list by value: each copies it once and walks the copy.
#include "bounded/scan/scan_args.h"
#include "bounded_api/scan.h"
#include "bounded/scan/scan_engine.h"
#include "bounded/scan/scan_entry.h"
#include "bounded/scan/scan_terminated.h"

namespace bounded::scan {

// A null source or format gives -1 before an argument is taken; a source in string mode is scanned
// in place, another mode goes through ScanStream.
int ScanNarrow(ScanSource* source, const char* format, va_list* args) {
  return RunScan<char>(source, format, args);
}
int ScanWide(ScanSource* source, const wchar_t* format, va_list* args) {
  return RunScan<wchar_t>(source, format, args);
}
// The format must not be null: ScanMemory reads its first element at once, without the check
// RunScan makes.
int ScanWideString(const char* at, size_t bytes, const wchar_t* format, va_list* args) {
  return ScanMemory<wchar_t>(at, bytes, format, args);
}

int ScanNarrowMeasured(const char* at, size_t len, FormatStart start, const char* format, va_list* args) {
  return start == FormatStart::kGeneral ? ResumeScan<char>(nullptr, at, len, format, args, FastOutcome{}, false)
                                        : FrontScan<char>(nullptr, at, len, format, args);
}
// The position in `o` counts from `at`, so `at` and `bytes` must still describe the whole string,
// while `f` and `args` have already moved on. With o.read at 3, reading resumes at at[3].
int ContinueNarrowString(const char* at, size_t bytes, const char* f, va_list* args, FastOutcome o, bool atEnd) {
  return ContinueFrontScan<char>(at, bytes, f, args, o, atEnd);
}
// Only the first directive counts: "%d %s" clears nothing. A non-empty buffer still lets %s be
// cleared, but not %c or %[.
void ClearNarrow(const char* buffer, const char* format, va_list* args) {
  ClearFirstDest<char>(buffer, format, args);
}
void ClearWide(const wchar_t* buffer, const wchar_t* format, va_list* args) {
  ClearFirstDest<wchar_t>(buffer, format, args);
}

}  // namespace bounded::scan

using namespace bounded::scan;

int SecInputS(ScanSource* source, const char* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return ScanNarrow(source, format, args); });
}

int SecInputSW(ScanSource* source, const wchar_t* format, va_list argList) {
  return WithListCopy(argList, [&](va_list* args) { return ScanWide(source, format, args); });
}

// The destination pointer is taken first, then its capacity; if either is zero nothing is written.
void SecClearDestBuf(const char* buffer, const char* format, va_list argList) {
  WithListCopy(argList, [&](va_list* args) { ClearNarrow(buffer, format, args); });
}

void SecClearDestBufW(const wchar_t* buffer, const wchar_t* format, va_list argList) {
  WithListCopy(argList, [&](va_list* args) { ClearWide(buffer, format, args); });
}
