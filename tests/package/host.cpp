// A camera host of an integrator's: loads the installed plug-in with dlopen, as the
// device's host does, built against the installed headers only. PLUGIN is its path.
#include <dlfcn.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "hal/plugin.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : PLUGIN;
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    fprintf(stderr, "host: %s\n", dlerror());
    return 1;
  }
  const auto getSpec = reinterpret_cast<GetSpecFn>(dlsym(handle, "GetSpec"));
  const auto getParam = reinterpret_cast<GetParamFn>(dlsym(handle, "GetParam"));
  if (getSpec == nullptr || getParam == nullptr) {
    fprintf(stderr, "host: %s has no GetSpec or GetParam\n", path);
    return 1;
  }
  std::shared_ptr<HalCamera::ISensorSpec> spec;
  std::shared_ptr<HalCamera::IImagingParam> param;
  getSpec(spec);
  getParam(param);
  if (!spec || !param) {
    fprintf(stderr, "host: GetSpec or GetParam handed out no object\n");
    return 1;
  }
  // Calls by slot through the installed interface header: the maker tag in the name.
  spec->SetSensorName("k418qmz_SUNNY_main");
  std::string name;
  spec->GetSensorName(name);
  const unsigned type = spec->GetSensorType();
  if (name != "k418qmz_SUNNY_main" || type != 3) {
    fprintf(stderr, "host: sensor \"%s\" type %u, expected \"k418qmz_SUNNY_main\" type 3\n", name.c_str(), type);
    return 1;
  }
  printf("host: loaded %s, sensor type %u\n", path, type);
  return 0;
}
