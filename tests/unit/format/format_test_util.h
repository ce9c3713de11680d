// Helpers of the printf tests: variadic doors to the engines, and the check that runs
// one call at every capacity with a guard region behind the destination.
#pragma once

#include <gtest/gtest.h>
#include <stdarg.h>

#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "bounded_api/format.h"

namespace formattest {

inline int Narrow(char* dest, int count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SecVsnprintfImpl(dest, count, format, args);
  va_end(args);
  return r;
}

inline int Wide(wchar_t* dest, int count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = SecVswprintfImpl(dest, count, format, args);
  va_end(args);
  return r;
}

// One engine call with fixed arguments, at the capacity given.
template <typename CharT>
using Call = std::function<int(CharT* dest, int count)>;

// What a call must produce with enough room: the text and the result (its length),
// or a format error (-1) after `text` was written.
template <typename CharT>
struct Expected {
  std::basic_string<CharT> text;
  bool formatError = false;
};

inline constexpr int kGuard = 16;

template <typename CharT>
CharT GuardValue(size_t i) {
  return static_cast<CharT>(0x5A + (i % 7));
}

template <typename CharT>
std::string Show(const std::basic_string<CharT>& s) {
  std::string out;
  for (CharT c : s) {
    const unsigned long u = static_cast<unsigned long>(static_cast<std::make_unsigned_t<CharT>>(c));
    if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      char hex[16];
      snprintf(hex, sizeof hex, "\\x%lx", u);
      out += hex;
    }
  }
  return out;
}

// Runs the call at every capacity from 1 to the full length + 1 (and a little more)
// and checks the result, the text, its terminator and that nothing behind the
// capacity changed.
template <typename CharT>
void CheckEveryCapacity(const Expected<CharT>& want, const Call<CharT>& call, const std::string& label) {
  const int full = static_cast<int>(want.text.size());
  for (int count = 1; count <= full + 3; ++count) {
    std::vector<CharT> buffer(static_cast<size_t>(count) + kGuard);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = GuardValue<CharT>(i);
    const int r = call(buffer.data(), count);
    SCOPED_TRACE(label + " at capacity " + std::to_string(count));
    for (size_t i = static_cast<size_t>(count); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], GuardValue<CharT>(i)) << "written behind the capacity at " << i;
    }
    // The output overran when the text written before the end (or the error) did not fit.
    const bool overran = want.formatError ? count < full : count <= full;
    if (overran) {
      ASSERT_EQ(r, -2);
      ASSERT_EQ(buffer[static_cast<size_t>(count) - 1], CharT(0));
      ASSERT_EQ(Show(std::basic_string<CharT>(buffer.data(), static_cast<size_t>(count) - 1)),
                Show(want.text.substr(0, static_cast<size_t>(count) - 1)));
    } else if (want.formatError) {
      ASSERT_EQ(r, -1);
      ASSERT_EQ(buffer[0], CharT(0));
    } else {
      ASSERT_EQ(r, full);
      ASSERT_EQ(Show(std::basic_string<CharT>(buffer.data(), static_cast<size_t>(full))), Show(want.text));
      ASSERT_EQ(buffer[static_cast<size_t>(full)], CharT(0));
    }
  }
}

}  // namespace formattest
