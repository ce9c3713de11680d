// The host's view of the two objects: identity, reference counts, and the answer of
// every slot that needs no OTP data, called by raw slot index.
#include <gtest/gtest.h>
#include <string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/host/foundation/slot_call.h"
#include "tests/support/isolation.h"
#include "tests/support/plugin_loader.h"

using testsupport::RunInChild;
using testsupport::Spec;

namespace {

TEST(GetSpec, HandsOutTheSameObjectEveryTime) {
  auto a = Spec();
  auto b = Spec();
  ASSERT_NE(a, nullptr);
  // Both handles are still held here, so equal addresses cannot come from memory that was freed
  // and used again.
  EXPECT_EQ(a.get(), b.get());
  auto p = testsupport::Param();
  auto q = testsupport::Param();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p.get(), q.get());
}

TEST(GetSpec, TakesTheNewReferenceBeforeReleasingTheOld) {
  std::shared_ptr<HalCamera::ISensorSpec> handle;
  testsupport::LoadedPlugin().getSpec(handle);
  const long held = handle.use_count();  // the library's handle and ours
  EXPECT_EQ(held, 2);
  // The handle already points at the object, so the reference added and the one dropped must
  // cancel out and leave the count at 2.
  testsupport::LoadedPlugin().getSpec(handle);
  EXPECT_EQ(handle.use_count(), held) << "assigning the same object again must not add a reference";
}

TEST(GetSpec, ReleasesWhatTheCallersHandleHeldBefore) {
  struct Flag {
    bool destroyed = false;
  } flag;
  // The flag lives on the stack, so the deleter only records that it ran and frees nothing.
  auto deleter = [&flag](HalCamera::ISensorSpec*) { flag.destroyed = true; };
  // Any object will do as the previous target; it is never called.
  std::shared_ptr<HalCamera::ISensorSpec> handle(reinterpret_cast<HalCamera::ISensorSpec*>(&flag), deleter);
  testsupport::LoadedPlugin().getSpec(handle);
  // The handle held the one reference to the old target, so replacing it must run the deleter
  // during the call.
  EXPECT_TRUE(flag.destroyed);
  EXPECT_EQ(handle.get(), Spec().get());
}

TEST(GetParam, FlashTableIsTheModulesThirtyTwoBytes) {
  auto param = testsupport::Param();
  void* table = nullptr;
  // Slot 2 returns the table by writing its address through the pointer argument; no length comes
  // with it, so the 32 bytes are this test's own knowledge.
  CallSlot<void>(param.get(), 2, &table);
  ASSERT_NE(table, nullptr);
  static const uint8_t expected[32] = {0x60, 0x00, 0x7d, 0x01, 0x60, 0, 0, 0, 0xc8, 0, 0, 0, 0x74, 0x01, 0, 0,
                                       0x05, 0,    0,    0,    0xe8, 0, 0, 0, 0x80, 0, 0, 0, 0xb8, 0,    0, 0};
  EXPECT_EQ(memcmp(table, expected, sizeof expected), 0);
  void* again = nullptr;
  CallSlot<void>(param.get(), 2, &again);
  // The same address a second time shows a fixed table and not a fresh copy for each call.
  EXPECT_EQ(again, table);
}

TEST(GetParam, OtherSettingQueriesLeaveThePointerAlone) {
  auto param = testsupport::Param();
  EXPECT_TRUE(CallSlot<bool>(param.get(), 0));
  // Each slot is tried with two starting values: the marker shows a slot that clears the pointer,
  // and the null shows one that sets it. The marker is compared but never dereferenced.
  for (int slot : {1, 3, 4}) {
    void* marker = reinterpret_cast<void*>(0x1234);
    CallSlot<void>(param.get(), slot, &marker);
    EXPECT_EQ(marker, reinterpret_cast<void*>(0x1234)) << "slot " << slot;
    void* null = nullptr;
    CallSlot<void>(param.get(), slot, &null);
    EXPECT_EQ(null, nullptr) << "slot " << slot;
  }
}

// One row for a call by raw index. The name appears only in failure messages, and expected serves
// both tables, with 0 and 1 standing for false and true.
struct ConstantSlot {
  int slot;
  const char* name;
  int expected;
};

// Operations without arguments whose answer is fixed on a fresh module object.
const ConstantSlot kIntSlots[] = {
    {18, "GetSensorIndex", -1},    {20, "GetSubSensorPosition", 0xFFFF},
    {22, "GetOrientation", 0},     {25, "GetOisDriverIcType", 0},
    {31, "GetTorchBrightness", 0}, {37, "GetModuleType", 0},
    {41, "GetSharedGyroPos", 5},   {51, "GetChipId", 0xFFFF},
    {69, "VendorCodeIndex", 5},    {73, "GetDesignOtpSize", 0x7DFF},
    {75, "GetTofDriverIcType", 0},
};
// Kept apart from the int slots because the return type must be right in a raw call: a bool result
// need not fill the whole register, so reading it as an int could give stray bits.
const ConstantSlot kBoolSlots[] = {
    {15, "GetOtpFlag", 0},
    {23, "GetOisSupportFlag", 1},
    {35, "IsFactoryVersion", 1},
    {42, "GetOisDownloadFwFlag", 0},
    {44, "IsFPGA", 0},
    {46, "IsIndependentDevice", 1},
    {47, "IsSupportFreqAdapt", 1},
    {52, "IsPublishedCamera", 1},
    {54, "IsNeedFpcCheck", 0},
    {55, "IsNeedChangeSensorName", 0},
    {60, "NeedCheckSn", 0},
    {65, "NeedSkipMatchId", 0},
    {66, "IsAgingMod", 0},
    {76, "GetVcmUpdateFwFlag", 0},
};

TEST(SensorSpecSlots, ConstantAnswersOfAFreshObject) {
  // Runs in a child because the object lives as long as the process. The cases below that use
  // setters or store OTP data run in children as well, so their changes do not reach this one.
  EXPECT_CHILD_PASSES(RunInChild([] {
    // The temporary handle is gone after this line; the raw pointer stays valid because the
    // library keeps a reference of its own.
    void* spec = Spec().get();
    for (const ConstantSlot& c : kIntSlots) {
      EXPECT_EQ(CallSlot<int>(spec, c.slot), c.expected) << c.name << " (slot " << c.slot << ")";
    }
    for (const ConstantSlot& c : kBoolSlots) {
      EXPECT_EQ(CallSlot<bool>(spec, c.slot), c.expected != 0) << c.name << " (slot " << c.slot << ")";
    }
    EXPECT_EQ(CallSlot<uint32_t>(spec, 10), 0xE058u) << "GetOTPLength()";
    // Slot 12 is the overload that takes an argument: 0 gives the full length, as slot 10 does,
    // and 4 gives 0.
    EXPECT_EQ(CallSlot<uint32_t>(spec, 12, 0u), 0xE058u) << "GetOTPLength(0)";
    EXPECT_EQ(CallSlot<uint32_t>(spec, 12, 4u), 0u) << "GetOTPLength(4)";
  }));
}

TEST(SensorSpecSlots, DefaultsWithArgumentsWriteNothing) {
  void* spec = Spec().get();
  uint8_t buffer[64];
  // A known pattern in the whole buffer lets the loop after the calls find a write by any of them.
  memset(buffer, 0x5A, sizeof buffer);
  // The casts and the u suffixes fix the type of each argument. A call by slot index has no
  // declared prototype to convert them, so they must match the slot's parameters exactly.
  EXPECT_EQ(CallSlot<int>(spec, 1, static_cast<const void*>(buffer), 1u), 0) << "SetOTP(p, n)";
  EXPECT_EQ(CallSlot<int>(spec, 3, static_cast<void*>(buffer), 1u), 0) << "GetOTP(p, n)";
  EXPECT_EQ(CallSlot<int>(spec, 6, 0, static_cast<void*>(buffer), 4u), -1) << "SetOtpInfo";
  // Three different starting values, so that a changed or swapped output can be told apart.
  int size = 7;
  unsigned short w = 8, h = 9;
  EXPECT_EQ(CallSlot<int>(spec, 8, static_cast<void*>(buffer), &size, &w, &h), 0) << "GetPdafOtp";
  EXPECT_EQ(size, 7);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 9);
  EXPECT_EQ(CallSlot<int>(spec, 9, static_cast<void*>(buffer)), 0) << "GetPdafSpcOtp";
  EXPECT_EQ(CallSlot<int>(spec, 11, static_cast<void*>(buffer)), -1) << "GetAfCodeOtp4Orvane";
  EXPECT_EQ(CallSlot<int>(spec, 14, 0u), 0) << "GetOTPTestResult(n)";
  EXPECT_TRUE(CallSlot<bool>(spec, 16, 0u)) << "GetOtpFlag(n)";
  for (int slot : {27, 28, 29, 30}) {
    EXPECT_EQ(CallSlot<int>(spec, slot, buffer, 16), -1) << "slot " << slot;
  }
  EXPECT_EQ(CallSlot<int>(spec, 33, static_cast<void*>(buffer), 0u), -1) << "GetSN(sn, n)";
  EXPECT_TRUE(CallSlot<bool>(spec, 45, "any")) << "CheckSensorValid";
  EXPECT_FALSE(CallSlot<bool>(spec, 53, 1, 2)) << "IsNeedMipiSwitch";
  EXPECT_TRUE(CallSlot<bool>(spec, 61, static_cast<void*>(buffer))) << "CheckSn";
  EXPECT_EQ(CallSlot<int>(spec, 62, static_cast<const unsigned char*>(buffer), 4u), 0) << "GetTofLatinErrStatus";
  // The return type has to be float here, since common calling conventions return it in another
  // register than an int.
  EXPECT_EQ(CallSlot<float>(spec, 63, static_cast<const unsigned char*>(buffer), 4u), 0.0f) << "GetSensorTemperature";
  EXPECT_EQ(CallSlot<int>(spec, 64, static_cast<const unsigned char*>(buffer), 4u), 0) << "GetCurrent";
  EXPECT_EQ(CallSlot<int>(spec, 77, static_cast<void*>(buffer)), -1) << "GetVcmFwParams";
  for (uint8_t b : buffer) {
    ASSERT_EQ(b, 0x5A) << "a default wrote into the caller's buffer";
  }

  // An address that is only compared, never read; it would change if the slot handed out a table.
  const float* gain = reinterpret_cast<const float*>(0x10);
  unsigned int count = 3;
  CallSlot<void>(spec, 24, &gain, &count);
  EXPECT_EQ(gain, reinterpret_cast<const float*>(0x10));
  EXPECT_EQ(count, 3u);
  CallSlot<void>(spec, 21);  // SetOisIcNum: nothing to see, must not crash

  for (int slot : {58, 78}) {
    std::string text = "keep me";
    CallSlot<void>(spec, slot, &text);
    EXPECT_EQ(text, "keep me") << "slot " << slot;
  }
  std::string name = "keep me";
  EXPECT_EQ(CallSlot<int>(spec, 59, &name), 0);
  EXPECT_EQ(name, "keep me");
}

TEST(SensorSpecSlots, SubSensorNameIsEmptyString) {
  auto spec = Spec();
  EXPECT_EQ(spec->GetSubSensorName(), std::string());
}

TEST(SensorSpecSlots, GoldenPathReplacesWhatTheStringHeld) {
  std::string path = "old contents that are longer than the path itself, to be sure nothing is left over";
  // The old text is longer than the path, so appending to it or overwriting just its start would
  // fail the comparison.
  CallSlot<void>(Spec().get(), 72, &path);
  EXPECT_EQ(path, "/chip_prod/etc/camera/golden_otp/K418QMZ/OTP_GOLDEN.bin");
}

TEST(SensorSpecSlots, SettersTakeEffectAndStay) {
  // These setters change the shared object for the rest of the process, so they run in a child.
  EXPECT_CHILD_PASSES(RunInChild([] {
    auto spec = Spec();
    void* raw = spec.get();
    // Each value set differs from the fresh answer, so a setter that did nothing would show: slot
    // 35 goes from true to false, slot 44 from false to true, and slot 18 from -1 to 3.
    CallSlot<void>(raw, 36, false);
    EXPECT_FALSE(CallSlot<bool>(raw, 35));
    CallSlot<void>(raw, 43, true);
    EXPECT_TRUE(CallSlot<bool>(raw, 44));
    CallSlot<void>(raw, 19, 3);
    EXPECT_EQ(CallSlot<int>(raw, 18), 3);
    std::string name;
    spec->GetSensorName(name);
    // The name before any setter call; it has to be read first, as the next line replaces it.
    EXPECT_EQ(name, "default");
    spec->SetSensorName("k418qmz_SUNNY");
    spec->GetSensorName(name);
    EXPECT_EQ(name, "k418qmz_SUNNY");
  }));
}

TEST(OtpStore, SetOtpNullKeepsTheFlagAndAWholeRecordRoundTrips) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    auto spec = Spec();
    // Refused on a fresh object, so the flag must still be false afterwards.
    EXPECT_EQ(spec->SetOTP(nullptr), -1);
    EXPECT_FALSE(spec->GetOtpFlag());
    EXPECT_EQ(spec->GetOTP(nullptr), -1);

    // Filled with 0xEE so that the zeros checked below must have been written by GetOTP.
    std::vector<uint8_t> fresh(0xE058, 0xEE);
    ASSERT_EQ(spec->GetOTP(fresh.data()), 0);
    for (size_t i = 0; i < 0xE024; ++i) {
      ASSERT_EQ(fresh[i], 0) << "a fresh image is zero below the aperture table, offset " << i;
    }
    // The aperture table takes the 48 bytes from 0xE024 up to 0xE054 and is left out of the check;
    // these are the last four bytes behind it.
    for (size_t i = 0xE054; i < 0xE058; ++i) {
      ASSERT_EQ(fresh[i], 0) << "offset " << i;
    }

    // Two records with different patterns, starting 1, 8, 15 and 5, 18, 31. They agree at just one
    // offset in 128, the first being 42, so bytes left over from the first record would show up
    // after the second is stored.
    std::vector<uint8_t> first(0xE058), second(0xE058);
    for (size_t i = 0; i < first.size(); ++i) {
      first[i] = static_cast<uint8_t>(i * 7 + 1);
      second[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    EXPECT_EQ(spec->SetOTP(first.data()), 0);
    EXPECT_TRUE(spec->GetOtpFlag());
    // Stored over the first record without a reset in between: a later call must replace the whole
    // image, not keep the earlier one.
    EXPECT_EQ(spec->SetOTP(second.data()), 0);
    std::vector<uint8_t> out(0xE058, 0);
    ASSERT_EQ(spec->GetOTP(out.data()), 0);
    // Everything but the recomputed aperture table comes back as the second record had it.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 0xE024, second.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 0xE054, out.end(), second.begin() + 0xE054));
    // Null is refused here too, but this time the flag is already set and has to stay set.
    EXPECT_EQ(spec->SetOTP(nullptr), -1);
    EXPECT_TRUE(spec->GetOtpFlag()) << "the stored flag is never cleared";
  }));
}

}  // namespace
