// K418QMZParam, its flash table and the param singleton that GetParam hands out.
#include "module/k418qmz_param.h"

#include <memory>

#include "hal/plugin.h"
#include "module/k418qmz_facts.h"

namespace HalCamera {
namespace {

// The host interprets these 32 bytes; the library only hands out their address.
// Writable on purpose: a host that writes through the pointer sees its changes.
k418qmz::FlashTable g_chromatixCK418QMZ = k418qmz::kFlashTable;
static_assert(sizeof(g_chromatixCK418QMZ) == 32);

}  // namespace

void K418QMZParam::GetFlashSetting(void** setting) {
  *setting = &g_chromatixCK418QMZ;
}

}  // namespace HalCamera

namespace {

// Created at load in one throwing allocation, with no fallback: by design there is no
// caller to report a failure to.
// NOLINTNEXTLINE(cert-err58-cpp)
__attribute__((init_priority(1001))) const std::shared_ptr<HalCamera::IImagingParam> g_paramHandle =
    std::make_shared<HalCamera::K418QMZParam>();

}  // namespace

extern "C" void GetParam(std::shared_ptr<HalCamera::IImagingParam>& param) {
  param = g_paramHandle;
}
