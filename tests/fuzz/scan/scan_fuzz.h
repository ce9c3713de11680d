// Shared harness of the scan fuzz targets: a random format and input, read from a
// string, a seekable file or a stream that cannot be repositioned. The harness walks
// the format itself to give every conversion that stores an exactly sized heap block
// of the right kind (ASan reports any byte beyond it) and every string conversion a
// capacity that matches its block; each argument is passed with the type the engine
// reads it as.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include <vector>

#include "bounded_api/scan.h"

namespace scanfuzz {

struct Slot {
  void* ptr = nullptr;
  bool hasCapacity = false;
  uint32_t capacity = 0;
};

inline constexpr int kMaxConversions = 6;
inline constexpr uint32_t kOverLimit = 0x80000000u;  // above both capacity limits

struct Conversion {
  bool string = false;
  bool wide = false;  // string destination of wide characters
  size_t bytes = 0;   // store size of a non-string destination
};

inline size_t WidthBytes(int numberWidth) {
  return numberWidth >= 2 ? 8 : numberWidth == 1 ? 4 : numberWidth == 0 ? 2 : 1;
}

inline uint32_t U(wchar_t c) {
  return static_cast<uint32_t>(c);
}
inline uint32_t U(char c) {
  return static_cast<unsigned char>(c);
}

// Lists the conversions that take arguments, in order, the way the scanner reads the
// format; cuts the format where a further one would exceed kMaxConversions.
template <class Char>
void PlanArguments(std::vector<Char>& fmt, std::vector<Conversion>& out) {
  Char* f = fmt.data();
  while (*f != 0) {
    if (U(*f) != '%') {
      ++f;
      continue;
    }
    Char* const start = f++;
    bool suppress = false, is64 = false;
    int numberWidth = 1, wide = 0;
    long width = 0;
    for (bool flags = true; flags;) {
      switch (U(*f)) {
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
          if (width > 21474836) return;  // format error: the scan ends here
          width = width * 10 + (U(*f) - '0');
          ++f;
          break;
        case '*':
          suppress = true;
          ++f;
          break;
        case 'F':
        case 'N': ++f; break;
        case 'h':
          if (numberWidth > -2) --numberWidth;
          wide = -1;
          ++f;
          break;
        case 'l':
          if (U(f[1]) == 'l') {
            numberWidth = 3;
            is64 = true;
            f += 2;
          } else {
            numberWidth = 2;
            is64 = true;
            wide = 1;
            ++f;
          }
          break;
        case 'L':
        case 'j':
        case 'q':
        case 't':
        case 'z':
          numberWidth = 3;
          is64 = true;
          ++f;
          break;
        case 'w':
          wide = 1;
          ++f;
          break;
        case 'I':
          if (U(f[1]) == '3' && U(f[2]) == '2') {
            f += 3;
          } else if (U(f[1]) == '6' && U(f[2]) == '4') {
            is64 = true;
            f += 3;
          } else if (U(f[1]) == 'd' || U(f[1]) == 'i' || U(f[1]) == 'o' || U(f[1]) == 'x' || U(f[1]) == 'X') {
            is64 = true;
            ++f;
          } else {
            is64 = true;
            flags = false;
          }
          break;
        default: flags = false; break;
      }
    }
    const uint32_t conv = U(*f);
    if (conv == 0) return;
    if (wide == 0) wide = (conv == 'C' || conv == 'S') ? 1 : -1;
    Conversion c;
    bool takes = !suppress;
    switch (conv | 0x20) {
      case 'c':
      case 's': c.string = true; break;
      case '{': {
        if (conv == '{') return;  // a literal brace ends the scan
        c.string = true;
        Char* p = f + 1;
        if (U(*p) == '^') ++p;
        if (U(*p) == ']') ++p;
        while (*p != 0 && U(*p) != ']') ++p;
        if (*p == 0) {
          if (takes && out.size() >= kMaxConversions)
            *start = 0;
          else if (takes)
            out.push_back(Conversion{true, wide > 0, 0});
          return;
        }
        f = p;
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x': c.bytes = is64 ? 8 : WidthBytes(numberWidth); break;
      case 'p': c.bytes = 8; break;
      case 'e':
      case 'f':
      case 'g': c.bytes = numberWidth >= 2 ? 8 : 4; break;
      case 'n': c.bytes = WidthBytes(numberWidth); break;
      default: takes = false; break;
    }
    if (takes) {
      if (out.size() >= kMaxConversions) {
        *start = 0;
        return;
      }
      c.wide = c.string && wide > 0;
      out.push_back(c);
    }
    ++f;
  }
}

template <class Fn, int N = 0, class... A>
int CallWith(Fn fn, const std::vector<Slot>& v, size_t i, A... a) {
  if (i == v.size()) return fn(a...);
  if constexpr (N < kMaxConversions) {
    if (v[i].hasCapacity)
      return CallWith<Fn, N + 1>(fn, v, i + 1, a..., v[i].ptr, static_cast<unsigned int>(v[i].capacity));
    return CallWith<Fn, N + 1>(fn, v, i + 1, a..., v[i].ptr);
  } else {
    abort();
  }
}

// The read end of a pipe holding `bytes` (write end closed): ftell fails on it, so the
// scanner reads it directly. (A cookie stream would do for bytes, but glibc cannot
// read wide characters from one.)
inline FILE* PipeWith(const char* bytes, size_t n) {
  int fds[2];
  if (n > 60000 || pipe(fds) != 0) return nullptr;  // stays below the pipe's buffer
  const bool ok = n == 0 || write(fds[1], bytes, n) == static_cast<ssize_t>(n);
  close(fds[1]);
  if (!ok) {
    close(fds[0]);
    return nullptr;
  }
  FILE* f = fdopen(fds[0], "r");
  if (f == nullptr) close(fds[0]);
  return f;
}

// Input bytes to characters: for the wide engine a byte from 0xF0 up takes the next
// three bytes as a unit of any value.
template <class Char>
std::vector<Char> Units(const uint8_t* p, size_t n) {
  std::vector<Char> v;
  for (size_t i = 0; i < n; ++i) {
    if (sizeof(Char) > 1 && p[i] >= 0xF0 && i + 3 < n) {
      const uint32_t u = (static_cast<uint32_t>(p[i] & 0x0F) << 28) | (static_cast<uint32_t>(p[i + 1]) << 16) |
                         (static_cast<uint32_t>(p[i + 2]) << 8) | p[i + 3];
      v.push_back(static_cast<Char>(u));
      i += 3;
    } else {
      v.push_back(static_cast<Char>(p[i]));
    }
  }
  return v;
}

struct Functions {
  template <class... A>
  static int String(const char* in, const char* fmt, A... a) {
    return sscanf_s(in, fmt, a...);
  }
  template <class... A>
  static int String(const wchar_t* in, const wchar_t* fmt, A... a) {
    return swscanf_s(in, fmt, a...);
  }
  template <class... A>
  static int File(FILE* f, const char* fmt, A... a) {
    return fscanf_s(f, fmt, a...);
  }
  template <class... A>
  static int File(FILE* f, const wchar_t* fmt, A... a) {
    return fwscanf_s(f, fmt, a...);
  }
};

// Layout: [control][format length][8 capacity seeds][format units ...][input units ...]
template <class Char>
int Run(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const uint8_t control = data[0];
  const uint8_t* seeds = data + 2;
  const uint8_t* rest = data + 10;
  const size_t restSize = size - 10;
  const size_t fmtBytes = restSize == 0 ? 0 : data[1] % (restSize + 1);
  std::vector<Char> fmt = Units<Char>(rest, fmtBytes);
  fmt.push_back(0);
  std::vector<Char> in = Units<Char>(rest + fmtBytes, restSize - fmtBytes);

  std::vector<Conversion> plan;
  PlanArguments(fmt, plan);
  std::vector<Slot> slots;
  std::vector<void*> blocks;
  const size_t nullSlot = (control & 4) ? (control >> 4) % kMaxConversions : SIZE_MAX;
  for (size_t k = 0; k < plan.size(); ++k) {
    Slot s;
    size_t bytes = plan[k].bytes;
    if (plan[k].string) {
      const uint8_t seed = seeds[k % 8];
      s.hasCapacity = true;
      s.capacity = seed == 0xFF ? kOverLimit : seed % 40;
      const size_t unit = plan[k].wide ? sizeof(wchar_t) : 1;
      // Over the limit the scan never stores, but clearing a rejected input's first
      // destination writes its terminator whatever the capacity says.
      bytes = (s.capacity == 0 || s.capacity == kOverLimit) ? unit : s.capacity * unit;
    }
    void* block = malloc(bytes);
    memset(block, 0xA5, bytes);
    blocks.push_back(block);
    s.ptr = k == nullSlot ? nullptr : block;
    slots.push_back(s);
  }

  int ret = 0;
  const unsigned source = control & 3;
  if (source <= 1) {
    std::vector<Char> text = in;
    text.push_back(0);
    ret = CallWith([&](auto... a) { return Functions::String(text.data(), fmt.data(), a...); }, slots, 0);
  } else {
    const char* raw = reinterpret_cast<const char*>(in.data());
    const size_t rawSize = in.size() * sizeof(Char);
    FILE* f = nullptr;
    if (source == 2) {
      f = rawSize == 0 ? tmpfile() : fmemopen(const_cast<char*>(raw), rawSize, "r");
    } else {
      f = PipeWith(raw, rawSize);
    }
    if (f != nullptr) {
      ret = CallWith([&](auto... a) { return Functions::File(f, fmt.data(), a...); }, slots, 0);
      fclose(f);
    }
  }
  if (ret < -1 || ret > static_cast<int>(plan.size())) abort();
  for (void* b : blocks) free(b);
  return 0;
}

}  // namespace scanfuzz
