// Frames on a pipe: the length, then the message.
#include "inspector/process/message.h"

#include <errno.h>
#include <unistd.h>

namespace inspector {
namespace {

constexpr uint64_t kMaxFrame = uint64_t{1} << 32;  // far above any report

// Repeats `transfer(done)` (a read or a write of what is left) until `size` bytes moved.
template <typename Transfer>
bool Whole(size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = transfer(done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  return Whole(size, [&](size_t done) { return write(fd, p + done, size - done); });
}

bool ReadAll(int fd, void* data, size_t size, bool (*stopped)()) {
  char* p = static_cast<char*>(data);
  return Whole(size, [&](size_t done) {
    const ssize_t n = read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR && stopped != nullptr && stopped()) {
      errno = 0;
      return ssize_t{-1};  // a stop request ends the wait
    }
    return n;
  });
}

}  // namespace

bool SendFrame(int fd, std::string_view message) {
  const uint64_t length = message.size();
  return WriteAll(fd, &length, sizeof length) && WriteAll(fd, message.data(), message.size());
}

bool ReceiveFrame(int fd, std::string& message, bool (*stopped)()) {
  uint64_t length = 0;
  if (!ReadAll(fd, &length, sizeof length, stopped)) {
    return false;
  }
  if (length > kMaxFrame) {
    return false;  // not a frame of ours
  }
  message.resize(static_cast<size_t>(length));
  return ReadAll(fd, message.data(), message.size(), stopped);
}

}  // namespace inspector
