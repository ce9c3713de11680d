// The inline block moves on their own, in the build for the x86-64 baseline (the
// AVX2 build is what the exported functions run on an AVX2 machine, tested through
// them): exactly memcpy/memset, not a byte beyond, at every size class edge.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "bounded/memory/small_block.h"

namespace {

using bounded::kInlineBlockMax;

TEST(SmallBlock, BaselineCopyMatchesMemcpy) {
  constexpr size_t kGuard = 40;
  for (size_t count = 1; count <= kInlineBlockMax; ++count) {
    for (size_t destAlign = 0; destAlign < 8; destAlign += 3) {
      for (size_t srcAlign = 0; srcAlign < 8; srcAlign += 5) {
        std::vector<unsigned char> src(srcAlign + count);
        for (size_t i = 0; i < src.size(); ++i) {
          src[i] = static_cast<unsigned char>(i * 7 + 1);
        }
        std::vector<unsigned char> dest(kGuard + destAlign + count + kGuard, 0xEE);
        std::vector<unsigned char> expected = dest;
        memcpy(expected.data() + kGuard + destAlign, src.data() + srcAlign, count);
        ASSERT_TRUE(bounded::TryCopyInline<bounded::block::Sse32>(dest.data() + kGuard + destAlign,
                                                                   src.data() + srcAlign, count));
        ASSERT_TRUE(dest == expected) << "count " << count << " dest+" << destAlign << " src+" << srcAlign;
      }
    }
  }
}

TEST(SmallBlock, BaselineFillMatchesMemset) {
  constexpr size_t kGuard = 40;
  for (int fill : {0, 255, -1, 0x1A5, int{'x'}}) {
    for (size_t count = 0; count <= kInlineBlockMax; ++count) {
      for (size_t destAlign = 0; destAlign < 8; destAlign += 3) {
        std::vector<unsigned char> dest(kGuard + destAlign + count + kGuard, 0x11);
        std::vector<unsigned char> expected = dest;
        memset(expected.data() + kGuard + destAlign, fill, count);
        ASSERT_TRUE(bounded::TryFillInline<bounded::block::Sse32>(dest.data() + kGuard + destAlign, fill, count));
        ASSERT_TRUE(dest == expected) << "fill " << fill << " count " << count << " dest+" << destAlign;
      }
    }
  }
}

TEST(SmallBlock, LeavesLargerBlocksAlone) {
  std::vector<unsigned char> src(kInlineBlockMax + 1, 0x5A);
  std::vector<unsigned char> dest(kInlineBlockMax + 1, 0x11);
  EXPECT_FALSE(bounded::TryCopyInline<bounded::block::Sse32>(dest.data(), src.data(), dest.size()));
  EXPECT_FALSE(bounded::TryFillInline<bounded::block::Sse32>(dest.data(), 0x5A, dest.size()));
  EXPECT_EQ(dest, std::vector<unsigned char>(kInlineBlockMax + 1, 0x11));
}

}  // namespace
