// Reading OTP image files and the built-in sample.
#include "inspector/inputs/image_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hal/otp_image.h"
#include "inspector/text/format.h"
#include "inspector/process/resources.h"

namespace inspector {
namespace {

constexpr size_t kEepromPresentOffset = offsetof(HalCamera::OtpImage, eepromPresent);

std::string Hex(size_t value) {
  return Sprintf("0x%zX", value);
}

std::string SizeProblem(const std::string& size) {
  return "size " + size + " is neither a host record (" + std::to_string(HalCamera::kOtpImageSize) + " bytes, " +
         Hex(HalCamera::kOtpImageSize) + ") nor a raw EEPROM dump (1 to " + std::to_string(HalCamera::kOtpRawSize) +
         " bytes, at most " + Hex(HalCamera::kOtpRawSize) + ")";
}

std::string ErrnoText(int err) {
  return strerror(err);
}

// Reads `fd` into `bytes` until it is full or the input ends; `got`: how much came.
bool ReadFully(int fd, std::vector<uint8_t>& bytes, size_t& got, std::string& error) {
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      error = "cannot read: " + ErrnoText(errno);
      return false;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

void SetFlag(bool* flag, bool value) {
  if (flag != nullptr) {
    *flag = value;
  }
}

}  // namespace

const char* ImageFormName(ImageForm form) {
  return form == ImageForm::kHostRecord ? "host-record" : "raw-dump";
}

bool LoadImageFile(const std::string& path, ImageInput& input, std::string& error, bool sizeOnly,
                   bool* outOfResources) {
  SetFlag(outOfResources, false);
  // "-" reads the image from standard input, e.g. straight from a dump tool.
  const bool fromStdin = path == "-";
  // O_NONBLOCK: opening a FIFO without a writer (or a device that waits) returns at once,
  // and fstat then tells what it is.
  const int fd = fromStdin ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetFlag(outOfResources, OutOfResources(errno) && errno != EAGAIN);  // EAGAIN here: a lock, not the machine
    error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    error = "cannot read: " + ErrnoText(errno);
    close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory, not an OTP image";
    close(fd);
    return false;
  }
  if (const char* problem = NotRegularProblem(st.st_mode); problem != nullptr && !fromStdin) {
    error = problem;
    close(fd);
    return false;
  }
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > HalCamera::kOtpImageSize) {
    error = SizeProblem(std::to_string(st.st_size) + " bytes (" + Hex(static_cast<size_t>(st.st_size)) + ")");
    close(fd);
    return false;
  }
  if (sizeOnly && S_ISREG(st.st_mode) && st.st_size > 0) {
    close(fd);
    const size_t size = static_cast<size_t>(st.st_size);
    if (size != HalCamera::kOtpImageSize && size > HalCamera::kOtpRawSize) {
      error = SizeProblem(std::to_string(size) + " bytes (" + Hex(size) + ")");
      return false;
    }
    input.label = path;
    input.fileSize = size;
    input.form = size == HalCamera::kOtpImageSize ? ImageForm::kHostRecord : ImageForm::kRawDump;
    return true;
  }
  // Standard input has no size up front: read one byte more than a record holds,
  // straight into the record (what is not read stays zero).
  std::vector<uint8_t>& bytes = input.record;
  bytes.assign(HalCamera::kOtpImageSize + 1, 0);
  size_t got = 0;
  const bool read = ReadFully(fd, bytes, got, error);
  close(fd);
  if (!read) {
    return false;
  }
  if (got == 0) {
    error = "empty file, not an OTP image";
    return false;
  }
  if (got > HalCamera::kOtpImageSize) {
    error = SizeProblem("over " + std::to_string(HalCamera::kOtpImageSize) + " bytes");
    return false;
  }
  if (got != HalCamera::kOtpImageSize && got > HalCamera::kOtpRawSize) {
    error = SizeProblem(std::to_string(got) + " bytes (" + Hex(got) + ")");
    return false;
  }
  input.label = fromStdin ? "standard input" : path;
  input.builtIn = false;
  input.fileSize = got;
  input.record.resize(HalCamera::kOtpImageSize);
  if (got == HalCamera::kOtpImageSize) {
    input.form = ImageForm::kHostRecord;
  } else {
    // A dump comes from a module whose EEPROM was read, so the EEPROM exists.
    input.form = ImageForm::kRawDump;
    input.record[kEepromPresentOffset] = 1;
  }
  return true;
}

const char* NotRegularProblem(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return nullptr;
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

}  // namespace inspector
