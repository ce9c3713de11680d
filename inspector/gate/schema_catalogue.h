// The rules' view of the report schema: its fields as a catalogue, a record's values as
// readings. The one place that ties the rules to how the schema is kept.
#pragma once

#include "inspector/gate/rules.h"
#include "inspector/schema/record.h"

namespace inspector::gate {

// The fields an image's report decodes or names (not the broken rules' nor the golden
// comparison's).
const FieldCatalogue& SchemaCatalogue();

class RecordReader : public FieldReader {
 public:
  explicit RecordReader(const Record& record) : record_(record) {}
  Reading Read(size_t field) const override;

 private:
  const Record& record_;
};

}  // namespace inspector::gate
