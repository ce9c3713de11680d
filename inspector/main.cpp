// k418qmz-inspect: loads the K418QMZ camera-module plug-in the way the camera host
// does and reports everything it decodes from OTP images.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "hal/otp_image.h"
#include "inspector/exit_status.h"
#include "inspector/gate/lot_gate.h"
#include "inspector/gate/schema_catalogue.h"
#include "inspector/inputs/image_file.h"
#include "inspector/inputs/sample_image.h"
#include "inspector/lot/lot.h"
#include "inspector/lot/stop_request.h"
#include "inspector/options.h"
#include "inspector/host/plugin_loader.h"
#include "inspector/process/child.h"
#include "inspector/process/resources.h"
#include "inspector/process/watchdog.h"
#include "inspector/version.h"

namespace {

using namespace inspector;

int WriteTheSample(const std::string& path) {
  std::string error;
  if (!WriteSample(path, error)) {
    Say(path + ": " + error);
    return kExitBadInput;
  }
  if (printf("wrote the built-in sample image (%zu bytes) to %s\n", HalCamera::kOtpImageSize, path.c_str()) < 0 ||
      fflush(stdout) != 0) {
    Say(std::string("standard output: cannot write: ") + strerror(errno));
    return kExitOutputFailed;
  }
  return kExitOk;
}

int LoadThePlugin(const Options& options, Plugin& plugin) {
  std::string path = options.plugin;
  if (path.empty()) {
    std::string tried;
    path = DefaultPluginPath(tried);
    if (path.empty()) {
      Say("cannot find the plug-in (looked for " + tried + "); use --plugin PATH");
      return kExitBadInput;
    }
  }
  std::string error;
  bool outOfResources = false;
  // The trial load in a child has the time limit; the load here after it, which only a
  // plug-in that hangs the second time would overrun, has it twice over.
  const int guard = options.timeoutMs > 0 ? 2 * options.timeoutMs + 1000 : 0;
  const Watchdog watchdog(guard, SayLine(path + ": " + OverranText(options.timeoutMs, "while loading")), kExitBadInput);
  if (!LoadPlugin(path, options.logLevel, options.timeoutMs, plugin, error, &outOfResources)) {
    Say(outOfResources ? error : path + ": " + error);
    return outOfResources ? kExitOutOfResources : kExitBadInput;
  }
  return -1;
}

// Too few descriptors for even one image: said before anything is tried.
int CheckDescriptors() {
  const DescriptorRoom room = Descriptors();
  if (room.free < kDescriptorsForTheRun + kDescriptorsPerWorker) {
    Say(OutOfResourcesText("too few file descriptors to run (at most " + std::to_string(room.limit) + " open files)",
                           EMFILE));
    return kExitOutOfResources;
  }
  return -1;
}

int OutputFailed() {
  Say(std::string("standard output: cannot write: ") + strerror(errno));
  return kExitOutputFailed;
}

int ShowVersion(const Options& options) {
  if (!WriteBuildIdentity()) {
    return OutputFailed();
  }
  Plugin plugin;
  if (const int status = LoadThePlugin(options, plugin); status >= 0) {
    return status;
  }
  return WritePluginIdentity(plugin) ? kExitOk : OutputFailed();
}

void OnStopSignal(int sig) {
  RequestStop(sig);
}

// -1 to go on, else the exit status.
int CatchSignals() {
  // A closed output shows up as EPIPE on a write, so that the run can end tidily.
  (void)signal(SIGPIPE, SIG_IGN);  // cannot fail for SIGPIPE
  if (!PrepareStop()) {
    Say(OutOfResourcesText("cannot create a pipe", errno));
    return kExitOutOfResources;
  }
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  // SA_RESTART: a write the signal comes in is carried on, so that the record being
  // written is finished (the waits that end on a stop watch the stop pipe instead).
  // SA_RESETHAND: a second signal ends the run at once, also one stuck on its output.
  stop.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options, Say); status >= 0) {
    return status;
  }
  if (options.version) {
    return ShowVersion(options);
  }
  if (!options.writeSample.empty()) {
    return WriteTheSample(options.writeSample);
  }
  if (const int status = CheckDescriptors(); status >= 0) {
    return status;
  }
  // The rules are checked before anything is loaded or inspected.
  std::unique_ptr<gate::LotGate> gate;
  if (!options.limits.empty()) {
    gate::RuleSet rules;
    std::string error;
    if (!gate::ReadRules(options.limits, gate::SchemaCatalogue(), !options.golden.empty(), rules, error)) {
      Say(error);
      return kExitBadInput;
    }
    gate = std::make_unique<gate::LotGate>(std::move(rules), gate::SchemaCatalogue());
  }
  Plugin plugin;
  if (const int status = LoadThePlugin(options, plugin); status >= 0) {
    return status;
  }
  if (const int status = CatchSignals(); status >= 0) {
    return status;
  }
  Record golden;
  if (!options.golden.empty()) {
    if (const int status = InspectGolden(plugin, options, golden); status >= 0) {
      return status;
    }
  }
  if (gate != nullptr) {
    // The relative limits from the golden image's values.
    const gate::RecordReader goldenValues(golden);
    std::string error;
    if (!gate->Resolve(options.golden.empty() ? nullptr : &goldenValues, error)) {
      Say(error);
      return kExitBadInput;
    }
  }
  Lot lot(plugin, options, options.golden.empty() ? nullptr : &golden, gate.get());
  if (const int status = lot.OpenOutputs(); status >= 0) {
    return status;
  }
  if (const int status = lot.StartWorkers(); status >= 0) {
    return status;
  }
  if (const int status = lot.GatherImages(); status >= 0) {
    return status;
  }
  const int status = lot.Run();
  // The plug-in's exit-time destruction runs in this process too: under the time limit.
  ArmWatchdog(options.timeoutMs, SayLine(plugin.path + ": " + OverranText(options.timeoutMs, "at exit")),
              std::max(status, kExitPluginFailed));
  return status;
}
