// The two exported engines and the destination clearing for rejected input strings.
#include "bounded/scan.h"
#include "bounded/scan/scan_engine.h"

using bounded::scan::ClearFirstDest;
using bounded::scan::RunScan;

int SecInputS(ScanSource* source, const char* format, va_list argList) {
  return RunScan<char>(source, format, argList);
}

int SecInputSW(ScanSource* source, const wchar_t* format, va_list argList) {
  return RunScan<wchar_t>(source, format, argList);
}

void SecClearDestBuf(const char* buffer, const char* format, va_list argList) {
  ClearFirstDest<char>(buffer, format, argList);
}

void SecClearDestBufW(const wchar_t* buffer, const wchar_t* format, va_list argList) {
  ClearFirstDest<wchar_t>(buffer, format, argList);
}
