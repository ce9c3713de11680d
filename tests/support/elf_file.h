// Reads what a test needs from an ELF shared object on disk: a named section and the
// GNU build-id note.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace testsupport {

struct ElfSection {
  bool found = false;
  uint64_t address = 0;  // link-time virtual address
  uint64_t size = 0;
  uint64_t flags = 0;    // SHF_* bits
  uint32_t type = 0;     // SHT_*
  std::vector<uint8_t> bytes;
};

struct ElfFile {
  bool ok = false;
  std::string error;
  std::vector<ElfSection> sections;  // in file order
  std::vector<std::string> sectionNames;
  std::vector<uint8_t> buildId;      // descriptor of the NT_GNU_BUILD_ID note, empty if none

  const ElfSection* Find(const std::string& name) const;
};

ElfFile ReadElfFile(const std::string& path);

}  // namespace testsupport
