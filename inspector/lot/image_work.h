// One image's work: what its child does with the task, and what the parent makes of
// the outcome.
#pragma once

#include <string>

#include "inspector/gate/lot_gate.h"
#include "inspector/host/plugin_loader.h"
#include "inspector/inputs/image_list.h"
#include "inspector/lot/batch.h"
#include "inspector/options.h"
#include "inspector/report/writer.h"

namespace inspector {

// One image in its child: inspected, compared with the golden (if any), checked against
// the tolerance rules of `gate` (if any), rendered by `writer` (if any), handed back as
// the child's payload.
ChildWork InspectEach(Plugin& plugin, const Options& options, ReportWriter* writer, const Record* golden,
                      const gate::LotGate* gate = nullptr);

// The name an input file goes by in messages.
std::string LabelOf(const ImageRef& ref);

// The record an outcome stands for: the child's (with its rendered report), or one
// saying why there is none.
Record RecordOf(const ImageRef& ref, const ImageOutcome& outcome, std::string& rendered);

}  // namespace inspector
