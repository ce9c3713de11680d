// The broken rules as fields of an image's record (limits.failures, .fields, .reasons).
#pragma once

#include "inspector/gate/lot_gate.h"
#include "inspector/schema/record.h"

namespace inspector::gate {

// Checks an inspected image against the rules and fills in its limits fields; an image
// that was not inspected is left without them (its status says why).
void ApplyLimits(Record& record, const LotGate& gate);

}  // namespace inspector::gate
