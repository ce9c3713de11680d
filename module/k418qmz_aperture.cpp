// PENDING(aperture): the module's variable-aperture data. Until then GetOTP leaves
// the six entries as they are.
#include "module/k418qmz_spec.h"

namespace HalCamera {
int K418QMZSpec::GetVirtualVaInfo(_VirtualVaInfo*) { return 0; }
}  // namespace HalCamera
