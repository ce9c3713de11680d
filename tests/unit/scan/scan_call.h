// Calls the variadic scan functions with a run-time list of destinations, every
// argument passed with the type the function reads it as (void* for a destination,
// unsigned int for a capacity).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "bounded_api/scan.h"

namespace scantest {

struct Slot {
  void* ptr = nullptr;
  bool hasCapacity = false;
  uint32_t capacity = 0;
};

inline constexpr int kMaxSlots = 7;

template <class Char, class Fn, int N = 0, class... A>
int CallWith(Fn fn, const Char* in, const Char* fmt, const std::vector<Slot>& v, size_t i, A... a) {
  if (i == v.size()) return fn(in, fmt, a...);
  if constexpr (N < kMaxSlots) {
    if (v[i].hasCapacity) {
      return CallWith<Char, Fn, N + 1>(fn, in, fmt, v, i + 1, a..., v[i].ptr, static_cast<unsigned int>(v[i].capacity));
    }
    return CallWith<Char, Fn, N + 1>(fn, in, fmt, v, i + 1, a..., v[i].ptr);
  } else {
    return -100;  // more destinations than the helper supports
  }
}

struct NarrowScan {
  template <class... A>
  int operator()(const char* in, const char* fmt, A... a) const {
    return sscanf_s(in, fmt, a...);
  }
};
struct WideScan {
  template <class... A>
  int operator()(const wchar_t* in, const wchar_t* fmt, A... a) const {
    return swscanf_s(in, fmt, a...);
  }
};

inline int NarrowCall(const char* in, const char* fmt, const std::vector<Slot>& v) {
  return CallWith<char>(NarrowScan{}, in, fmt, v, 0);
}
inline int WideCall(const wchar_t* in, const wchar_t* fmt, const std::vector<Slot>& v) {
  return CallWith<wchar_t>(WideScan{}, in, fmt, v, 0);
}

// ASCII and byte strings widened unit by unit.
inline std::wstring Widen(const std::string& s) {
  std::wstring w;
  for (unsigned char c : s) w.push_back(static_cast<wchar_t>(c));
  return w;
}

// Little-endian bytes of a stored value.
template <class V>
std::string Bytes(V v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
inline std::string I8(int64_t v) {
  return Bytes(static_cast<uint8_t>(v));
}
inline std::string I16(int64_t v) {
  return Bytes(static_cast<uint16_t>(v));
}
inline std::string I32(int64_t v) {
  return Bytes(static_cast<uint32_t>(v));
}
inline std::string I64(uint64_t v) {
  return Bytes(v);
}
inline std::string F32(float v) {
  return Bytes(v);
}
inline std::string F64(double v) {
  return Bytes(v);
}
inline std::string Str(const std::string& s) {
  return s + std::string(1, '\0');
}  // with terminator
inline std::string WStr(const std::wstring& s) {
  std::wstring t = s + L'\0';
  return std::string(reinterpret_cast<const char*>(t.data()), t.size() * sizeof(wchar_t));
}

}  // namespace scantest
