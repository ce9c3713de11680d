// The bounds-checked library that the plug-in exports: every function takes the
// capacity of its destination and reports failure by result code.
#pragma once

#include "bounded/common.h"
#include "bounded/memory.h"
#include "bounded/string.h"
#include "bounded/format.h"
#include "bounded/scan.h"
