// Shared state of the HiLog call: the level gate, the domain toggles and the
// dictionary record's build-id word.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <string.h>

#include <atomic>

#include "logging/hilog_log.h"

extern "C" {
__attribute__((visibility("default"))) int gHalLogLevel = 4;
}

// Provided by the linker for the section that holds every format string.
extern "C" const char __start__hilog_[] __attribute__((visibility("hidden"), weak));

namespace hal::log {
namespace {

// Plain bytes in behaviour (load, then store the flipped value; concurrent messages
// may share a domain), atomic only so that the sharing is not a data race.
std::atomic<uint8_t> g_toggles[2] = {0, 0};

struct BuildIdSearch {
  uintptr_t address;
  uint32_t word;
  bool found;
};

uint32_t ReadNoteWord(const ElfW(Nhdr) * note) {
  const auto* desc = reinterpret_cast<const unsigned char*>(note + 1) + ((note->n_namesz + 3u) & ~3u);
  if (note->n_descsz < 4) {
    return 0;
  }
  return static_cast<uint32_t>(desc[0]) | static_cast<uint32_t>(desc[1]) << 8 |
         static_cast<uint32_t>(desc[2]) << 16 | static_cast<uint32_t>(desc[3]) << 24;
}

int FindBuildId(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<BuildIdSearch*>(data);
  bool contains = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) {
      const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
      if (search->address >= start && search->address < start + ph.p_memsz) {
        contains = true;
        break;
      }
    }
  }
  if (!contains) {
    return 0;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) {
      continue;
    }
    // The loader hands the segment's address as a number: there is no pointer to derive it from.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
    const unsigned char* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const size_t size = sizeof(ElfW(Nhdr)) + ((note->n_namesz + 3u) & ~3u) + ((note->n_descsz + 3u) & ~3u);
      const char* name = reinterpret_cast<const char*>(note + 1);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && memcmp(name, "GNU", 4) == 0) {
        search->word = ReadNoteWord(note);
        search->found = true;
        return 1;
      }
      p += size;
    }
  }
  return 1;  // the right object, but it carries no build-id
}

uint32_t LookUpBuildIdWord() {
  BuildIdSearch search{reinterpret_cast<uintptr_t>(&LookUpBuildIdWord), 0, false};
  dl_iterate_phdr(FindBuildId, &search);
  return search.word;
}

}  // namespace

const char* TagText(Tag tag) {
  return tag == Tag::SPEC ? "K418QMZSpec" : "SensorSpec";
}

uint32_t BuildIdWord() {
  static const uint32_t word = LookUpBuildIdWord();
  return word;
}

uint32_t SectionOffset(const char* format) {
  return static_cast<uint32_t>(format - __start__hilog_);
}

uint32_t NextDomain(Tag tag) {
  std::atomic<uint8_t>& toggle = g_toggles[static_cast<int>(tag)];
  const uint8_t value = toggle.load(std::memory_order_relaxed);
  toggle.store(static_cast<uint8_t>(value ^ 1u), std::memory_order_relaxed);
  return value == 0 ? kDomainEven : kDomainOdd;
}

unsigned int TaskId() {
  return static_cast<unsigned int>(ffrt_this_task_get_id());
}

}  // namespace hal::log
