// libFuzzer target: the narrow engine on a random capacity, format and argument pool.
// Input: capacity - 1 (one byte), format length (one byte), the format, then the values.
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "bounded_api/format.h"
#include "tests/fuzz/format/fuzz_format_args.h"

namespace {

int Call(char* dest, int count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SecVsnprintfImpl(dest, count, format, args);
  va_end(args);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzformat::Input header(data, size);
  const int count = 1 + header.Byte();
  const size_t wanted = header.Byte();
  size_t rest = 0;
  const uint8_t* tail = header.Rest(&rest);
  const size_t taken = rest < wanted ? rest : wanted;
  std::string format(reinterpret_cast<const char*>(tail), taken);
  format = format.c_str();  // up to the first null byte

  fuzzformat::Input values(tail + taken, rest - taken);
  const fuzzformat::FormatShape shape = fuzzformat::Scan(format.c_str());
  fuzzformat::Pool pool;
  if (!fuzzformat::MakePool(values, shape, pool)) return 0;

  std::vector<char> buffer(static_cast<size_t>(count));
  const int r = Call(buffer.data(), count, format.c_str(), FUZZ_POOL_ARGS(pool));
  fuzzformat::CheckOutcome(r, buffer.data(), count);
  return 0;
}
