// What crosses the pipes of a batch for one image: the task the parent hands a worker
// (the input file, with its bytes when only the parent could read them) and what the
// child hands back (its rendered report and the record). The scheduler carries both
// as opaque bytes.
#pragma once

#include <string>
#include <string_view>

#include "inspector/inputs/image_list.h"
#include "inspector/schema/record.h"

namespace inspector {

std::string TaskOf(const ImageRef& ref);
bool RefOf(const std::string& task, ImageRef& ref);

// The child renders its image's report itself, so that the rendering runs in parallel.
std::string Pack(const std::string& rendered, const Record& record);
bool Unpack(const std::string& payload, std::string& rendered, Record& record);

// A compact binary form of a record (the schema on both sides gives the kinds and the
// count).
std::string Serialize(const Record& record);
bool Deserialize(std::string_view bytes, Record& record);

}  // namespace inspector
