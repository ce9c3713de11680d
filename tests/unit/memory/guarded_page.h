// Two mapped pages followed by one that may not be touched (PROT_NONE): an object
// placed with End() finishes on the last readable byte, so a function that reads or
// writes one byte past it faults at once, in every build, not only under a sanitizer.
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace guarded {

class Pages {
 public:
  Pages() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) abort();
    base_ = static_cast<unsigned char*>(p);
    if (mprotect(base_ + 2 * page_, page_, PROT_NONE) != 0) abort();
  }
  ~Pages() { munmap(base_, 3 * page_); }
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  // The first byte that faults.
  unsigned char* Edge() const { return base_ + 2 * page_; }
  // Where an object of `bytes` bytes starts so that it ends at the edge (bytes at most
  // two pages).
  template <typename T = unsigned char>
  T* End(size_t bytes) const {
    return reinterpret_cast<T*>(Edge() - bytes);
  }
  size_t readable() const { return 2 * page_; }

 private:
  size_t page_;
  unsigned char* base_;
};

}  // namespace guarded
