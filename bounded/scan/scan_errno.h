// The scanning functions set no error variable, yet the platform calls they make
// (strtod, the character conversions, ftell and fseek, malloc) may: a KeptErrno around
// such a call hands the caller back the errno it had.
#pragma once

#include <errno.h>

namespace bounded::scan {

class KeptErrno {
 public:
  KeptErrno() : saved_(errno) {}
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;
  ~KeptErrno() { errno = saved_; }

 private:
  int saved_;
};

}  // namespace bounded::scan
