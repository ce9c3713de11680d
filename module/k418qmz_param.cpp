// K418QMZParam, its flash table and the param singleton that GetParam hands out.
#include "module/k418qmz_param.h"

#include <stdint.h>

#include <memory>

#include "hal/plugin.h"

namespace HalCamera {
namespace {

// The host interprets these 32 bytes; the library only hands out their address.
// Writable on purpose: a host that writes through the pointer sees its changes.
uint32_t g_chromatixCK418QMZ[8] = {
    0x017D0060, 96, 200, 372, 5, 232, 128, 184,
};
static_assert(sizeof(g_chromatixCK418QMZ) == 32);

}  // namespace

void K418QMZParam::GetFlashSetting(void** setting) {
  *setting = g_chromatixCK418QMZ;
}

}  // namespace HalCamera

namespace {

__attribute__((init_priority(1001))) const std::shared_ptr<HalCamera::IImagingParam> g_paramHandle =
    std::make_shared<HalCamera::K418QMZParam>();

}  // namespace

extern "C" void GetParam(std::shared_ptr<HalCamera::IImagingParam>& param) {
  param = g_paramHandle;
}
