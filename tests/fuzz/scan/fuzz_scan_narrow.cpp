// libFuzzer target: the narrow scanner over strings, files and direct streams.
#include "tests/fuzz/scan/scan_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return scanfuzz::Run<char>(data, size);
}
