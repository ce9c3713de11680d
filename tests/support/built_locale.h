// Locales the machine may not have, compiled for a test from the system's locale
// sources and charmaps (localedef, from the locales package).
#pragma once

#include <string>

namespace testsupport {

// Builds `source` (localedef -i) in `charmap` (-f) as the locale `name` into a scratch
// folder and makes it the current locale of every category; the folder is removed
// once it is loaded. Call in a forked child (RunInChild): where the locale cannot be
// built or loaded, the child ends as skipped with one line saying so.
void UseBuiltLocale(const std::string& source, const std::string& charmap, const std::string& name);

}  // namespace testsupport
