// The bounds-checked library that the plug-in exports: every function takes the
// capacity of its destination and reports failure by result code.
#pragma once

#include "bounded_api/common.h"
#include "bounded_api/format.h"
#include "bounded_api/memory.h"
#include "bounded_api/scan.h"
#include "bounded_api/string.h"
