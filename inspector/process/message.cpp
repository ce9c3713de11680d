// Frames on a pipe: the length, then the message.
#include "inspector/process/message.h"

#include <errno.h>
#include <poll.h>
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

// Waits until `fd` can be read; false (errno 0) when `stopFd` can be read first.
bool Readable(int fd, int stopFd) {
  if (stopFd < 0) {
    return true;  // the read itself waits
  }
  pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  for (;;) {
    const int n = poll(p, 2, -1);
    if (n < 0 && errno == EINTR) {
      continue;  // the stop descriptor says whether it was a stop
    }
    if (n < 0) {
      return false;
    }
    if ((p[1].revents & POLLIN) != 0) {
      errno = 0;
      return false;
    }
    if (p[0].revents != 0) {
      return true;
    }
  }
}

bool ReadAll(int fd, void* data, size_t size, int stopFd) {
  char* p = static_cast<char*>(data);
  return Whole(size, [&](size_t done) {
    if (!Readable(fd, stopFd)) {
      return ssize_t{-1};
    }
    return read(fd, p + done, size - done);
  });
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  return Whole(size, [&](size_t done) { return write(fd, p + done, size - done); });
}

bool SendFrame(int fd, std::string_view message) {
  const uint64_t length = message.size();
  return WriteAll(fd, &length, sizeof length) && WriteAll(fd, message.data(), message.size());
}

bool ReceiveFrame(int fd, std::string& message, int stopFd) {
  uint64_t length = 0;
  if (!ReadAll(fd, &length, sizeof length, stopFd)) {
    return false;
  }
  if (length > kMaxFrame) {
    return false;  // not a frame of ours
  }
  message.resize(static_cast<size_t>(length));
  return ReadAll(fd, message.data(), message.size(), stopFd);
}

}  // namespace inspector
