// What --version prints.
#include "inspector/version.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace inspector {
namespace {

bool Write(const std::string& text) {
  return fputs(text.c_str(), stdout) >= 0 && fflush(stdout) == 0;
}

std::string OrNone(const char* text) {
  return text[0] != '\0' ? std::string(text) : std::string("none");
}

}  // namespace

bool WriteBuildIdentity() {
  return Write(std::string("k418qmz-inspect ") + cam::kVersion + "\n" + "source revision: " + cam::kSourceRevision +
               "\n" + "built with plug-in build-id: " + OrNone(kBuiltWithPluginBuildId) + "\n");
}

bool WritePluginIdentity(const Plugin& plugin) {
  std::string text = "plug-in: " + plugin.path + "\n";
  text += "plug-in build-id: " + OrNone(plugin.buildId.c_str());
  if (!plugin.buildId.empty()) {
    text += plugin.buildId == kBuiltWithPluginBuildId ? " (the one built with this inspector)"
                                                      : " (not the one built with this inspector)";
  }
  text += "\n";
  // The runtime's own version query, an export of every build of the plug-in.
  using VersionFn = const char* (*)(unsigned short*);
  dlerror();
  const auto version = reinterpret_cast<VersionFn>(dlsym(plugin.handle, "GetVlBrolicVersion"));
  if (version != nullptr) {
    unsigned short number = 0;
    const char* name = version(&number);
    char hex[16];
    (void)snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(number));  // fits: at most 0xFFFF
    text += std::string("plug-in runtime: ") + (name != nullptr ? name : "(null)") + " (" + hex + ")\n";
  } else {
    text += "plug-in runtime: none (no GetVlBrolicVersion)\n";
  }
  return Write(text);
}

}  // namespace inspector
