/*
 * Writes an image's breaches into the same record they were found in, using the gate both to find
 * them and to word them. The gate must be resolved first, since its checks are made there.
 */
#include "inspector/gate/apply.h"

#include "inspector/gate/schema_catalogue.h"

namespace inspector::gate {

void ApplyLimits(Record& record, const LotGate& gate) {
  if (record.status() != Status::kOk) return;
  const std::vector<Breach> breaches = gate.Check(RecordReader(record));
  FieldValue& failures = record[Field("limits.failures")];
  failures.present = true;
  failures.number = static_cast<long long>(breaches.size());
  FieldValue& fields = record[Field("limits.fields")];
  FieldValue& reasons = record[Field("limits.reasons")];
  fields.present = reasons.present = true;
  fields.text.clear();
  reasons.text.clear();
  // Both lists follow the order of the breaches, so the second path belongs to the second reason.
  for (const Breach& b : breaches) {
    fields.text += (fields.text.empty() ? "" : " ") + gate.FieldOf(b);
    reasons.text += (reasons.text.empty() ? "" : "; ") + gate.Why(b);
  }
}

}  // namespace inspector::gate
