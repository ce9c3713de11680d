// Bounds-checked memory copy, move and fill.
#pragma once

#include "bounded_api/common.h"

// Declares byte and wide-character copy, move and fill, where destSize is the room in the
// destination and count is the amount asked for, so a request fits only while count does not
// exceed destSize.
BOUNDED_API errno_t memcpy_s(void* dest, size_t destSize, const void* src, size_t count);
BOUNDED_API errno_t memmove_s(void* dest, size_t destSize, const void* src, size_t count);
BOUNDED_API errno_t memset_s(void* dest, size_t destSize, int fill, size_t count);
BOUNDED_API errno_t memcpy_sOptAsm(void* dest, size_t destSize, const void* src, size_t count);
BOUNDED_API errno_t memcpy_sOptTc(void* dest, size_t destSize, const void* src, size_t count);
BOUNDED_API errno_t memset_sOptAsm(void* dest, size_t destSize, int fill, size_t count);
BOUNDED_API errno_t memset_sOptTc(void* dest, size_t destSize, int fill, size_t count);
// Wide sizes count wchar_t elements, not bytes: for a wchar_t[8] pass 8, since sizeof would give
// 32 with a four-byte wchar_t.
BOUNDED_API errno_t wmemcpy_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count);
BOUNDED_API errno_t wmemmove_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count);
BOUNDED_API const char* GetVlBrolicVersion(unsigned short* versionNumber);
