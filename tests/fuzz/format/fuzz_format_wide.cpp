// libFuzzer target: the wide engine on a random capacity, format and argument pool.
// Input: capacity - 1 (one byte), format length in bytes (one byte), the format, then
// the values. A format byte below 0xF0 is that character; a byte from 0xF0 on takes
// the next byte with it and makes a character beyond ASCII (whose low byte may look
// like '%' or a digit).
#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "bounded_api/format.h"
#include "tests/fuzz/format/fuzz_format_args.h"

namespace {

int Call(wchar_t* dest, int count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SecVswprintfImpl(dest, count, format, args);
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
  std::wstring format;
  for (size_t i = 0; i < taken; ++i) {
    const uint8_t b = tail[i];
    if (b == 0) break;
    if (b >= 0xF0 && i + 1 < taken) {
      format += static_cast<wchar_t>(((b & 0x0F) + 1) * 0x100 + tail[++i]);
    } else {
      format += static_cast<wchar_t>(b);
    }
  }

  fuzzformat::Input values(tail + taken, rest - taken);
  const fuzzformat::FormatShape shape = fuzzformat::Scan(format.c_str());
  fuzzformat::Pool pool;
  if (!fuzzformat::MakePool(values, shape, pool)) return 0;

  std::vector<wchar_t> buffer(static_cast<size_t>(count));
  const int r = Call(buffer.data(), count, format.c_str(), FUZZ_POOL_ARGS(pool));
  fuzzformat::CheckOutcome(r, buffer.data(), count);
  return 0;
}
