// Shared harness of the printf fuzz targets: one engine on a random capacity, format and
// argument pool (fuzz_format_args.h). Input: capacity - 1 (one byte), format length in
// bytes (one byte), the format, then the values. The format ends at its first null byte.
// For the wide engine a format byte below 0xF0 is that character; a byte from 0xF0 on
// takes the next byte with it and makes a character beyond ASCII (whose low byte may
// look like '%' or a digit).
#pragma once

#include <locale.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "bounded_api/format.h"
#include "tests/fuzz/format/fuzz_format_args.h"

namespace fuzzformat {

inline int Engine(char* dest, int count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SecVsnprintfImpl(dest, count, format, args);
  va_end(args);
  return r;
}

inline int Engine(wchar_t* dest, int count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SecVswprintfImpl(dest, count, format, args);
  va_end(args);
  return r;
}

// Narrow text of wide strings goes through the locale's multibyte conversion.
inline int Initialize() {
  setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

template <typename CharT>
std::basic_string<CharT> DecodeFormat(const uint8_t* bytes, size_t n) {
  std::basic_string<CharT> format;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    if (b == 0) break;
    if (sizeof(CharT) > 1 && b >= 0xF0 && i + 1 < n) {
      format += static_cast<CharT>(((b & 0x0F) + 1) * 0x100 + bytes[++i]);
    } else {
      format += static_cast<CharT>(b);
    }
  }
  return format;
}

template <typename CharT>
int Run(const uint8_t* data, size_t size) {
  Input header(data, size);
  const int count = 1 + header.Byte();
  const size_t wanted = header.Byte();
  size_t rest = 0;
  const uint8_t* tail = header.Rest(&rest);
  const size_t taken = rest < wanted ? rest : wanted;
  const std::basic_string<CharT> format = DecodeFormat<CharT>(tail, taken);

  Input values(tail + taken, rest - taken);
  const FormatShape shape = Scan(format.c_str());
  Pool pool;
  if (!MakePool(values, shape, pool)) return 0;

  std::vector<CharT> buffer(static_cast<size_t>(count));
  const int r = Engine(buffer.data(), count, format.c_str(), FUZZ_POOL_ARGS(pool));
  CheckOutcome(r, buffer.data(), count);
  return 0;
}

}  // namespace fuzzformat
