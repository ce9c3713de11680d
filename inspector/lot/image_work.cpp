// One image's work.
#include "inspector/lot/image_work.h"

#include <errno.h>

#include "inspector/gate/apply.h"
#include "inspector/host/inspection.h"
#include "inspector/lot/handover.h"
#include "inspector/schema/golden.h"

namespace inspector {

ChildWork InspectEach(Plugin& plugin, const Options& options, ReportWriter* writer, const Record* golden,
                      const gate::LotGate* gate) {
  return [&plugin, &options, writer, golden, gate](const std::string& task, std::string& payload) {
    ImageRef ref;
    if (!RefOf(task, ref)) {
      return false;
    }
    ImageInput scratch;
    const ImageInput* input = nullptr;
    std::string problem = ref.problem;
    Record record;
    bool outOfResources = false;
    if (!problem.empty() || !LoadImage(ref, scratch, input, problem, &outOfResources)) {
      if (outOfResources) {
        ReportOutOfResources(errno != 0 ? errno : EMFILE);  // no row for it: the run stops
        return false;
      }
      record = FailedRecord(ref.path, Status::kUnusable, problem);
    } else {
      Inspection inspection;
      Inspect(plugin, *input, options.sensorName, inspection);
      record = MakeRecord(inspection);
      if (golden != nullptr) {
        CompareWithGolden(record, *golden);
      }
      if (gate != nullptr) {
        gate::ApplyLimits(record, *gate);
      }
    }
    std::string rendered;
    if (writer != nullptr) {
      writer->Image(record, rendered);
    }
    payload = Pack(rendered, record);
    return true;
  };
}

std::string LabelOf(const ImageRef& ref) {
  return ref.loaded ? ref.input.label : ref.path;
}

Record RecordOf(const ImageRef& ref, const ImageOutcome& outcome, std::string& rendered) {
  Record record;
  if (outcome.finished && Unpack(outcome.payload, rendered, record)) {
    return record;
  }
  rendered.clear();
  if (outcome.finished) {
    return FailedRecord(LabelOf(ref), Status::kCrashed, "the inspection handed back a damaged report");
  }
  return FailedRecord(LabelOf(ref), outcome.timedOut ? Status::kTimedOut : Status::kCrashed, outcome.problem);
}

}  // namespace inspector
