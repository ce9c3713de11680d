// Shared state of the HiLog call: the level gate, the domain toggles and the
// dictionary record's build-id word.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <string.h>

#include <atomic>

#include "logging/build_id_note.h"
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
  const unsigned char* desc = nullptr;
  size_t size = 0;
  if (FindGnuBuildId(info, &desc, &size) && size >= 4) {
    search->word = static_cast<uint32_t>(desc[0]) | static_cast<uint32_t>(desc[1]) << 8 |
                   static_cast<uint32_t>(desc[2]) << 16 | static_cast<uint32_t>(desc[3]) << 24;
    search->found = true;
  }
  return 1;  // the right object, with or without a build-id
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
