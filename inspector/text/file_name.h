// File names in every output: one reversible escaped form, so that text, JSON, CSV and
// stderr are valid UTF-8 and show no raw control bytes, and the name can be mapped back
// to the file.
//
// The form: a name that is valid UTF-8 without control characters stays as it is. Every
// byte of an invalid sequence (a stray continuation byte, an overlong form such as C0 80,
// a surrogate such as ED A0 80, a code point above U+10FFFF, a truncated sequence) and
// every byte of a control character (U+0000..U+001F, U+007F, U+0080..U+009F) is written
// as `\xHH` (two uppercase hex digits), and a backslash as `\\`. Nothing else uses a
// backslash, so UnescapeFileName gives back the original bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

namespace inspector {

std::string EscapeFileName(std::string_view name);

// The inverse: `\\` and `\xHH` (either case of hex digit) become their byte. Returns
// false for any other backslash sequence; `out` is then unspecified.
bool UnescapeFileName(std::string_view escaped, std::string& out);

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0 if the bytes
// there do not start one (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF). `codePoint` receives its value. The one UTF-8 decoder of the inspector.
size_t Utf8SequenceAt(std::string_view s, size_t at, uint32_t& codePoint);

// The length of the well-formed multi-byte UTF-8 sequence at `s` (Utf8SequenceAt's
// rule), or 0: also for a single byte, as an ASCII character is no sequence.
size_t Utf8Length(const unsigned char* s, size_t left);

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Valid UTF-8 without control characters: EscapeFileName changes nothing in it but
// its backslashes. (A picture can show such a name, raw or escaped, as it is.)
bool IsPrintableUtf8(std::string_view text);

}  // namespace inspector
