// What a hardened build leaves in the files it ships: every relocation bound at load and
// then read-only (full RELRO), a stack that cannot run code, stack canaries, and the C
// library's checked calls where the build asks for them. Read from the files on disk,
// so the cross build's files are checked under emulation just the same.
#include <elf.h>
#include <gtest/gtest.h>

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
