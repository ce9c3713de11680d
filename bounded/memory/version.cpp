// GetVlBrolicVersion: the library's version text and number.
#include "bounded_api/memory.h"

BOUNDED_API const char* GetVlBrolicVersion(unsigned short* versionNumber) {
  static const char kVersion[] = "1.1.16";
  if (versionNumber != nullptr) {
    *versionNumber = 0x510;
  }
  return kVersion;
}
