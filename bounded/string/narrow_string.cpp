// The narrow-character copy, concatenation and tokenising functions.
#include "bounded/string/string_engine.h"
#include "bounded_api/string.h"

using namespace bounded;

BOUNDED_API errno_t strcpy_s(char* dest, size_t destSize, const char* src) {
  return CopyString(dest, destSize, src);
}

BOUNDED_API errno_t strncpy_s(char* dest, size_t destSize, const char* src, size_t count) {
  return CopyStringN(dest, destSize, src, count);
}

BOUNDED_API errno_t strcat_s(char* dest, size_t destSize, const char* src) {
  return ConcatString(dest, destSize, src);
}

BOUNDED_API errno_t strncat_s(char* dest, size_t destSize, const char* src, size_t count) {
  return ConcatStringN(dest, destSize, src, count);
}

BOUNDED_API char* strtok_s(char* str, const char* delimiters, char** context) {
  return Tokenize(str, delimiters, context);
}
