/*
 * Parses a 64-bit ELF file, read whole into memory, into the plain lists of ElfFile, which the
 * lookup methods then scan from the front. ReadElfFile takes the sections and build id first, then
 * the program headers, and the dynamic entries and symbols last, because a symbol table needs the
 * string section it links to, which may come later in the file. An early return leaves ok false
 * and error set, so callers check ok first.
 */
#include "tests/support/elf_file.h"

#include <elf.h>
#include <string.h>

#include <fstream>
#include <iterator>

namespace testsupport {

// Both lists are filled in step, so index i means the same section in each. The first of several
// equal names wins, and the pointer is valid only as long as this ElfFile.
const ElfSection* ElfFile::Find(const std::string& name) const {
  for (size_t i = 0; i < sectionNames.size(); ++i) {
    if (sectionNames[i] == name) {
      return &sections[i];
    }
  }
  return nullptr;
}

const ElfSegment* ElfFile::FindSegment(uint32_t type) const {
  for (const ElfSegment& segment : segments) {
    if (segment.type == type) {
      return &segment;
    }
  }
  return nullptr;
}

// A stored value of 0 looks the same as a missing tag.
uint64_t ElfFile::DynamicValue(int64_t tag) const {
  for (const ElfDynamicEntry& entry : dynamic) {
    if (entry.tag == tag) {
      return entry.value;
    }
  }
  return 0;
}

namespace {

// Copies whole records only: 50 bytes of 24-byte symbols give 2, and the last 2 bytes are dropped.
template <typename Record>
std::vector<Record> ReadRecords(const std::vector<uint8_t>& bytes) {
  std::vector<Record> out(bytes.size() / sizeof(Record));
  if (!out.empty()) {
    memcpy(out.data(), bytes.data(), out.size() * sizeof(Record));
  }
  return out;
}

}  // namespace

ElfFile ReadElfFile(const std::string& path) {
  ElfFile out;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(Elf64_Ehdr) || memcmp(file.data(), ELFMAG, SELFMAG) != 0) {
    out.error = "not an ELF file: " + path;
    return out;
  }
  Elf64_Ehdr eh;
  memcpy(&eh, file.data(), sizeof eh);
  // A missing section table is an error, while missing program headers further down only leave
  // segments empty.
  if (eh.e_shoff == 0 || eh.e_shoff + static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr) > file.size()) {
    out.error = "bad section table";
    return out;
  }
  std::vector<Elf64_Shdr> headers(eh.e_shnum);
  memcpy(headers.data(), file.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  const Elf64_Shdr& names = headers.at(eh.e_shstrndx);
  for (const Elf64_Shdr& sh : headers) {
    ElfSection s;
    s.found = true;
    s.address = sh.sh_addr;
    s.size = sh.sh_size;
    s.flags = sh.sh_flags;
    s.type = sh.sh_type;
    // SHT_NOBITS sections such as .bss have a size but no bytes in the file, so their bytes stay
    // empty.
    if (sh.sh_type != SHT_NOBITS && sh.sh_offset + sh.sh_size <= file.size()) {
      s.bytes.assign(file.begin() + static_cast<long>(sh.sh_offset),
                     file.begin() + static_cast<long>(sh.sh_offset + sh.sh_size));
    }
    out.sectionNames.emplace_back(reinterpret_cast<const char*>(file.data() + names.sh_offset + sh.sh_name));
    if (sh.sh_type == SHT_NOTE) {
      size_t pos = 0;
      while (pos + sizeof(Elf64_Nhdr) <= s.bytes.size()) {
        Elf64_Nhdr nh;
        memcpy(&nh, s.bytes.data() + pos, sizeof nh);
        const size_t nameAt = pos + sizeof nh;
        // Name and descriptor are each padded to a multiple of 4: a 5-byte name takes 8 bytes,
        // "GNU" with its closing zero takes 4.
        const size_t descAt = nameAt + ((nh.n_namesz + 3u) & ~3u);
        if (descAt + nh.n_descsz > s.bytes.size()) {
          break;
        }
        if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && memcmp(s.bytes.data() + nameAt, "GNU", 4) == 0) {
          out.buildId.assign(s.bytes.begin() + static_cast<long>(descAt),
                             s.bytes.begin() + static_cast<long>(descAt + nh.n_descsz));
        }
        pos = descAt + ((nh.n_descsz + 3u) & ~3u);
      }
    }
    out.sections.push_back(std::move(s));
  }
  if (eh.e_phoff != 0 && eh.e_phoff + static_cast<uint64_t>(eh.e_phnum) * sizeof(Elf64_Phdr) <= file.size()) {
    std::vector<Elf64_Phdr> programHeaders(eh.e_phnum);
    memcpy(programHeaders.data(), file.data() + eh.e_phoff, eh.e_phnum * sizeof(Elf64_Phdr));
    for (const Elf64_Phdr& ph : programHeaders) {
      out.segments.push_back({ph.p_type, ph.p_flags, ph.p_vaddr, ph.p_memsz});
    }
  }
  for (size_t i = 0; i < out.sections.size(); ++i) {
    const ElfSection& section = out.sections[i];
    if (section.type == SHT_DYNAMIC) {
      for (const Elf64_Dyn& d : ReadRecords<Elf64_Dyn>(section.bytes)) {
        if (d.d_tag == DT_NULL) {
          break;
        }
        out.dynamic.push_back({d.d_tag, d.d_un.d_val});
      }
    } else if (section.type == SHT_DYNSYM && headers[i].sh_link < out.sections.size()) {
      // sh_link is the index of the string section that holds the names of this symbol table.
      const std::vector<uint8_t>& strings = out.sections[headers[i].sh_link].bytes;
      for (const Elf64_Sym& sym : ReadRecords<Elf64_Sym>(section.bytes)) {
        if (sym.st_name == 0 || sym.st_name >= strings.size()) {
          continue;
        }
        const char* name = reinterpret_cast<const char*>(strings.data() + sym.st_name);
        // strnlen stops at the end of the string section when a name has no closing zero.
        out.dynamicSymbols.push_back({std::string(name, strnlen(name, strings.size() - sym.st_name)),
                                      sym.st_shndx != SHN_UNDEF, ELF64_ST_TYPE(sym.st_info) == STT_FUNC, sym.st_value});
      }
    }
  }
  out.ok = true;
  return out;
}

}  // namespace testsupport
