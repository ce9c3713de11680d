// The aperture plot of one image (--plot with one image).
#pragma once

#include <stdio.h>

#include <string>

#include "inspector/schema/record.h"

namespace inspector {

// The sensitivity curve with the calibration points and the six virtual apertures.
// The curve is the inspector's own copy of the module's table, drawn only when the
// loaded plug-in is the build this inspector was made with (`sameBuild`); otherwise
// only what the plug-in produced is drawn, against the f-number.
bool WriteSvgPlot(FILE* file, const Record& record, bool sameBuild, const std::string& pluginBuildId);

}  // namespace inspector
