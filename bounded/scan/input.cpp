// The two exported engines and the destination clearing for rejected input strings.
// The exported forms take the list by value: each copies it once and walks the copy.
#include "bounded/scan/scan_engine.h"
#include "bounded/scan/scan_entry.h"
#include "bounded_api/scan.h"

namespace bounded::scan {

int ScanNarrow(ScanSource* source, const char* format, va_list* args) { return RunScan<char>(source, format, args); }
int ScanWide(ScanSource* source, const wchar_t* format, va_list* args) { return RunScan<wchar_t>(source, format, args); }
void ClearNarrow(const char* buffer, const char* format, va_list* args) { ClearFirstDest<char>(buffer, format, args); }
void ClearWide(const wchar_t* buffer, const wchar_t* format, va_list* args) {
  ClearFirstDest<wchar_t>(buffer, format, args);
}

}  // namespace bounded::scan

int SecInputS(ScanSource* source, const char* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  const int r = bounded::scan::ScanNarrow(source, format, &args);
  va_end(args);
  return r;
}

int SecInputSW(ScanSource* source, const wchar_t* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  const int r = bounded::scan::ScanWide(source, format, &args);
  va_end(args);
  return r;
}

void SecClearDestBuf(const char* buffer, const char* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  bounded::scan::ClearNarrow(buffer, format, &args);
  va_end(args);
}

void SecClearDestBufW(const wchar_t* buffer, const wchar_t* format, va_list argList) {
  va_list args;
  va_copy(args, argList);
  bounded::scan::ClearWide(buffer, format, &args);
  va_end(args);
}
