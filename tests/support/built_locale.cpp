#include "tests/support/built_locale.h"

#include <locale.h>
#include <stdlib.h>

#include "tests/support/isolation.h"

namespace testsupport {

void UseBuiltLocale(const std::string& source, const std::string& charmap, const std::string& name) {
  char dir[] = "/tmp/built_locale_XXXXXX";
  if (mkdtemp(dir) == nullptr) SkipChild("no temporary directory for the locale " + name);
  // -c: a charmap that lacks a character of the source still makes a usable locale.
  const std::string build =
      "localedef -c -i " + source + " -f " + charmap + " " + std::string(dir) + "/" + name + " >/dev/null 2>&1";
  const int built = system(build.c_str());
  // glibc looks in LOCPATH when a locale is loaded, so setting it here is enough.
  setenv("LOCPATH", dir, 1);
  const bool loaded = built != -1 && setlocale(LC_ALL, name.c_str()) != nullptr;
  system(("rm -rf " + std::string(dir)).c_str());
  if (!loaded) SkipChild("cannot build the locale " + name + " with localedef");
}

}  // namespace testsupport
