// Reads what a test needs from an ELF shared object on disk: a named section, the GNU
// build-id note, the program headers, the dynamic section and the dynamic symbols.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace testsupport {

struct ElfSection {
  bool found = false;
  uint64_t address = 0;  // link-time virtual address
  uint64_t size = 0;
  uint64_t flags = 0;  // SHF_* bits
  uint32_t type = 0;   // SHT_*
  std::vector<uint8_t> bytes;
};

struct ElfSegment {
  uint32_t type = 0;     // PT_*
  uint32_t flags = 0;    // PF_* bits
  uint64_t address = 0;  // link-time virtual address
  uint64_t memorySize = 0;
};

struct ElfDynamicEntry {
  int64_t tag = 0;  // DT_*
  uint64_t value = 0;
};

struct ElfSymbol {
  std::string name;
  bool defined = false;   // false: imported from another object
  bool function = false;  // STT_FUNC
  uint64_t address = 0;   // link-time virtual address of a defined symbol
};

struct ElfFile {
  bool ok = false;
  std::string error;
  std::vector<ElfSection> sections;  // in file order
  std::vector<std::string> sectionNames;
  std::vector<uint8_t> buildId;          // descriptor of the NT_GNU_BUILD_ID note, empty if none
  std::vector<ElfSegment> segments;      // program headers, in file order
  std::vector<ElfDynamicEntry> dynamic;  // up to DT_NULL
  std::vector<ElfSymbol> dynamicSymbols;

  const ElfSection* Find(const std::string& name) const;
  const ElfSegment* FindSegment(uint32_t type) const;
  // The value of the first entry with this tag, 0 if there is none.
  uint64_t DynamicValue(int64_t tag) const;
};

ElfFile ReadElfFile(const std::string& path);

}  // namespace testsupport
