// The HiLog call of the plug-in.
//
// Each message is declared once, at namespace scope of the unit that logs it:
//
//   HAL_LOG_MESSAGE(kSetOtpNull, ERROR, SPEC, "SetOTP", 172,
//                   "%{public}s input otpData is nullptr pointer\n");
//
// which assembles "T:%{public}u SetOTP<172>: %{public}s input ..." at compile time and
// places it in the read-only section _hilog_. A call site then reads
//
//   HAL_LOG(kSetOtpNull, "SetOTP");
//
// and costs one acquire load and a compare when the message is gated off; its
// arguments are not evaluated then.
#pragma once

#include <stdint.h>

#include <atomic>

#include "platform_api/hilog.h"

extern "C" __attribute__((visibility("default"))) int gHalLogLevel;

namespace hal::log {

enum class Level : int { DEBUG = 3, INFO = 4, WARN = 5, ERROR = 6 };
enum class Tag : int { SPEC = 0, SENSOR = 1 };  // "K418QMZSpec", "SensorSpec"

inline constexpr int kLogTypeCore = 3;
inline constexpr uint32_t kDomainEven = 0xD002BA0;
inline constexpr uint32_t kDomainOdd = 0xD002BA5;

// Lowest gHalLogLevel at which a message of this level is emitted.
constexpr int DefaultGate(Level level) {
  switch (level) {
    case Level::ERROR: return 1;
    case Level::WARN: return 2;
    case Level::INFO: return 3;
    case Level::DEBUG: return 4;
  }
  return 4;
}

// The gate of a HiLog level number as a host receives it (HiLogPrintDict's `level`):
// FATAL and above count as ERROR, anything below INFO as DEBUG.
constexpr int GateOfHiLogLevel(int level) {
  return DefaultGate(level >= static_cast<int>(Level::ERROR)  ? Level::ERROR
                     : level == static_cast<int>(Level::WARN) ? Level::WARN
                     : level == static_cast<int>(Level::INFO) ? Level::INFO
                                                              : Level::DEBUG);
}
static_assert(GateOfHiLogLevel(7) == 1 && GateOfHiLogLevel(6) == 1 && GateOfHiLogLevel(5) == 2 &&
              GateOfHiLogLevel(4) == 3 && GateOfHiLogLevel(3) == 4 && GateOfHiLogLevel(0) == 4);

struct Message {
  Level level;
  int gate;
  Tag tag;
  const char* format;  // lies in _hilog_
};

inline bool Enabled(const Message& m) {
  return __atomic_load_n(&gHalLogLevel, __ATOMIC_ACQUIRE) >= m.gate;
}

const char* TagText(Tag tag);
uint32_t BuildIdWord();
uint32_t SectionOffset(const char* format);
uint32_t NextDomain(Tag tag);
unsigned int TaskId();

template <typename... Args>
inline void Emit(const Message& m, Args... args) {
  const uint32_t domain = NextDomain(m.tag);
  const uint32_t dict[2] = {BuildIdWord(), SectionOffset(m.format)};
  HiLogPrintDict(kLogTypeCore, static_cast<int>(m.level), domain, TagText(m.tag), dict, m.format, TaskId(), args...);
}

}  // namespace hal::log

#define HAL_LOG_STR_(x) #x
#define HAL_LOG_STR(x) HAL_LOG_STR_(x)

#define HAL_LOG_MESSAGE_GATED(id, level, tag, func, number, gate, text)    \
  [[gnu::section("_hilog_"), gnu::used]] static const char id##_format[] = \
      "T:%{public}u " func "<" HAL_LOG_STR(number) ">: " text;             \
  static constexpr ::hal::log::Message id {                                \
    ::hal::log::Level::level, gate, ::hal::log::Tag::tag, id##_format      \
  }

#define HAL_LOG_MESSAGE(id, level, tag, func, number, text) \
  HAL_LOG_MESSAGE_GATED(id, level, tag, func, number, ::hal::log::DefaultGate(::hal::log::Level::level), text)

#define HAL_LOG(msg, ...)                               \
  do {                                                  \
    if (::hal::log::Enabled(msg)) {                     \
      ::hal::log::Emit(msg __VA_OPT__(, ) __VA_ARGS__); \
    }                                                   \
  } while (0)
