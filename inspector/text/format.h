// Text helpers shared by the writers and the plots: printf into a string, and the one
// text form of bytes and of floats.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace inspector {

// The formatted text; empty if the format cannot be applied (an encoding error).
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string LowerHex(const uint8_t* bytes, size_t count);  // "0a1b", as the records hold bytes
std::string HexBytes(const uint8_t* bytes, size_t count,
                     const char* separator);                    // "0A 1B", as the text report shows them
std::string PrintableText(const uint8_t* bytes, size_t count);  // unprintable bytes (and DEL) as '.'
std::string FloatText(float value);                             // shortest text that reads back as the same float
std::string FNumberText(float value);                           // "f/2.0", as engineers write it

}  // namespace inspector
