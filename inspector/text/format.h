// printf-style formatting into a string of whatever length the text needs.
#pragma once

#include <string>

namespace inspector {

// The formatted text; empty if the format cannot be applied (an encoding error).
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace inspector
