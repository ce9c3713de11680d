// The one encoding of everything that crosses a pipe between the inspector's
// processes: a message is a sequence of fields (fixed-width numbers, byte strings with
// their length) in this machine's byte order, as both ends are the same program; on a
// pipe each message travels as one frame, its length first.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace inspector {

class MessageWriter {
 public:
  // A number of any integer or floating type, or an enum, as its bytes.
  template <class T>
  MessageWriter& Put(T value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  // A byte string, its length first.
  MessageWriter& PutText(std::string_view text) {
    Put(static_cast<uint64_t>(text.size()));
    bytes_ += text;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what a MessageWriter wrote, in the same order. Each Get is false (and leaves
// its argument alone) when the message has no such field left: a damaged message is
// refused, never half read.
class MessageReader {
 public:
  explicit MessageReader(std::string_view bytes) : bytes_(bytes) {}
  template <class T>
  bool Get(T& value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    if (bytes_.size() - at_ < sizeof value) {
      return false;
    }
    if constexpr (std::is_same_v<T, bool>) {
      value = bytes_[at_] != 0;  // any other byte than the writer's is still a bool
    } else {
      memcpy(&value, bytes_.data() + at_, sizeof value);
    }
    at_ += sizeof value;
    return true;
  }
  bool GetText(std::string& text) {
    uint64_t n = 0;
    if (!Get(n) || bytes_.size() - at_ < n) {
      return false;
    }
    text.assign(bytes_.data() + at_, static_cast<size_t>(n));
    at_ += static_cast<size_t>(n);
    return true;
  }
  // The message read whole: a longer one is damaged too.
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Writes all `size` bytes to `fd`, carrying on after an interrupted write.
bool WriteAll(int fd, const void* data, size_t size);
// Writes `message` to `fd` as one frame; false if the pipe took it only in part.
bool SendFrame(int fd, std::string_view message);
// Reads the next frame from `fd`; false at the end of the pipe, on a failure, or when
// `stopFd` (if given) can be read before the frame could: a stop was asked for.
bool ReceiveFrame(int fd, std::string& message, int stopFd = -1);

}  // namespace inspector
