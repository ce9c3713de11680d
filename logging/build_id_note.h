// The GNU build-id note of a loaded object, read from its program headers: one walker
// for the plug-in's log records and for the host (the inspector) that loads it.
#pragma once

#include <elf.h>
#include <link.h>
#include <stddef.h>
#include <string.h>

namespace hal::log {

// The descriptor of the NT_GNU_BUILD_ID note among `info`'s PT_NOTE segments: its
// bytes and their number. False if the object carries none.
inline bool FindGnuBuildId(const dl_phdr_info* info, const unsigned char** desc, size_t* size) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) {
      continue;
    }
    // The loader hands the load base as an integer (dlpi_addr); the segment's address is
    // that base plus its link-time address, so the integer must become a pointer here.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
    const unsigned char* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const unsigned char* name = p + sizeof(ElfW(Nhdr));
      const unsigned char* data = name + ((note->n_namesz + 3u) & ~3u);
      const unsigned char* next = data + ((note->n_descsz + 3u) & ~3u);
      if (next > end) {
        break;
      }
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && memcmp(name, "GNU", 4) == 0) {
        *desc = data;
        *size = note->n_descsz;
        return true;
      }
      p = next;
    }
  }
  return false;
}

}  // namespace hal::log
