// JSON text.
#pragma once

#include <string>
#include <string_view>

namespace inspector {

// A JSON string literal of `value`: UTF-8 kept, other bytes as \u00XX.
void WriteJsonString(std::string& out, std::string_view value);

}  // namespace inspector
