// What a hardened build leaves in the files it ships: every relocation bound at load and
// then read-only (full RELRO), a stack that cannot run code, stack canaries, landing pads
// for indirect branches, and the C library's checked calls where the build asks for them.
// Read from the files on disk, so the cross build's files are checked under emulation
// just the same.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/elf_file.h"

namespace {

struct ShippedFile {
  const char* name;
  const char* path;
};

const ShippedFile kShipped[] = {
    {"plugin", CAM_PLUGIN_PATH},
    {"platform_standin", CAM_PLATFORM_PATH},
    {"inspector", CAM_INSPECTOR_PATH},
};

class HardeningTest : public ::testing::TestWithParam<ShippedFile> {
 protected:
  void SetUp() override {
    elf_ = testsupport::ReadElfFile(GetParam().path);
    ASSERT_TRUE(elf_.ok) << elf_.error;
  }

  bool Imports(const std::string& name) const {
    for (const testsupport::ElfSymbol& sym : elf_.dynamicSymbols) {
      if (sym.name == name && !sym.defined) {
        return true;
      }
    }
    return false;
  }

  testsupport::ElfFile elf_;
};

TEST_P(HardeningTest, FullRelro) {
  const testsupport::ElfSegment* relro = elf_.FindSegment(PT_GNU_RELRO);
  ASSERT_NE(relro, nullptr) << "no PT_GNU_RELRO: nothing is made read-only after relocation";
  EXPECT_NE(elf_.DynamicValue(DT_FLAGS) & DF_BIND_NOW, 0u) << "DT_FLAGS without DF_BIND_NOW";
  EXPECT_NE(elf_.DynamicValue(DT_FLAGS_1) & DF_1_NOW, 0u) << "DT_FLAGS_1 without DF_1_NOW";
  // Full, not partial: the GOT with the functions' slots lies inside the read-only part too.
  for (const char* got : {".got", ".got.plt"}) {
    const testsupport::ElfSection* section = elf_.Find(got);
    if (section == nullptr || section->size == 0) {
      continue;
    }
    EXPECT_GE(section->address, relro->address) << got << " starts before the RELRO segment";
    EXPECT_LE(section->address + section->size, relro->address + relro->memorySize)
        << got << " ends after the RELRO segment: it stays writable";
  }
}

TEST_P(HardeningTest, StackNotExecutable) {
  const testsupport::ElfSegment* stack = elf_.FindSegment(PT_GNU_STACK);
  // Without PT_GNU_STACK the loader gives the process an executable stack.
  ASSERT_NE(stack, nullptr) << "no PT_GNU_STACK";
  EXPECT_EQ(stack->flags & PF_X, 0u) << "the stack is executable";
}

TEST_P(HardeningTest, StackProtector) {
  EXPECT_TRUE(Imports("__stack_chk_fail")) << "no stack canary anywhere in " << GetParam().path;
}

// Indirect-branch protection (-fcf-protection, -mbranch-protection=standard): every
// function the file exports, and so may be reached through a pointer the host looked up,
// begins with an instruction that marks a valid target of an indirect call.
TEST_P(HardeningTest, ExportedFunctionsBeginAtABranchTarget) {
  int checked = 0;
  for (const testsupport::ElfSymbol& sym : elf_.dynamicSymbols) {
    // The program's entry and the C library's start files, linked in, not built here.
    if (!sym.defined || !sym.function || sym.name == "_start" || sym.name == "_init" || sym.name == "_fini") {
      continue;
    }
    SCOPED_TRACE(sym.name);
    const testsupport::ElfSection* text = nullptr;
    for (const testsupport::ElfSection& section : elf_.sections) {
      if ((section.flags & SHF_EXECINSTR) != 0 && sym.address >= section.address &&
          sym.address + 4 <= section.address + section.bytes.size()) {
        text = &section;
      }
    }
    ASSERT_NE(text, nullptr) << "no code at 0x" << std::hex << sym.address;
    const uint8_t* code = text->bytes.data() + (sym.address - text->address);
    ++checked;
#if defined(__x86_64__)
    const uint8_t endbr64[] = {0xf3, 0x0f, 0x1e, 0xfa};
    EXPECT_EQ(memcmp(code, endbr64, sizeof endbr64), 0) << "does not begin with endbr64";
#elif defined(__aarch64__)
    uint32_t first = 0;
    memcpy(&first, code, sizeof first);
    // bti c, bti jc, or paciasp / pacibsp, which BTI takes as a landing pad too.
    EXPECT_TRUE(first == 0xd503245f || first == 0xd50324df || first == 0xd503233f || first == 0xd503237f)
        << "does not begin with bti c or paciasp: 0x" << std::hex << first;
#else
    GTEST_SKIP() << "no indirect-branch protection asked for on this architecture";
#endif
  }
  EXPECT_GT(checked, 0) << "no exported function to check";
}

TEST_P(HardeningTest, CheckedLibraryCallsExactlyWhenFortified) {
  std::vector<std::string> checked;
  for (const testsupport::ElfSymbol& sym : elf_.dynamicSymbols) {
    const std::string& n = sym.name;
    if (!sym.defined && n.size() > 6 && n.compare(0, 2, "__") == 0 && n.compare(n.size() - 4, 4, "_chk") == 0 &&
        n != "__stack_chk_fail") {
      checked.push_back(n);
    }
  }
  if (CAM_FORTIFIED) {
    EXPECT_FALSE(checked.empty()) << "built with _FORTIFY_SOURCE, but no __*_chk call imported";
  } else {
    EXPECT_TRUE(checked.empty()) << "built without _FORTIFY_SOURCE, yet imports " << checked.front();
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, HardeningTest, ::testing::ValuesIn(kShipped),
                         [](const ::testing::TestParamInfo<ShippedFile>& info) { return info.param.name; });

}  // namespace
