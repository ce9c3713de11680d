// libFuzzer target: the narrow printf engine on a random capacity, format and argument pool.
#include "tests/fuzz/format/format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return fuzzformat::Initialize();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzformat::Run<char>(data, size);
}
