// Limits shared by the formatted output and input engines (the destination size
// limits are in include/bounded_api/common.h).
#pragma once

namespace bounded {

// The largest width or precision, and the byte size that a floating-point text of the
// scanning engines may not reach by doubling.
inline constexpr int kMaxWidth = 214748360;
// A width or precision above this takes no further digit: one more would pass kMaxWidth.
inline constexpr int kMaxWidthBeforeDigit = kMaxWidth / 10;
static_assert(kMaxWidthBeforeDigit == 21474836);

}  // namespace bounded
