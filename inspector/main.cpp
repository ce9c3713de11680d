// k418qmz-inspect: loads the K418QMZ camera-module plug-in the way the camera host
// does and reports everything it decodes from OTP images.
//
// Each image is inspected in a child process forked after the plug-in is loaded, so
// every file meets a module object as fresh as the host's after load: the checksum
// answer is cached by the module for its whole life, and a first failure is answered
// differently from later ones. A crash inside the plug-in ends that child only.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspector/batch.h"
#include "inspector/exit_status.h"
#include "inspector/image_file.h"
#include "inspector/image_list.h"
#include "inspector/inspection.h"
#include "inspector/options.h"
#include "inspector/plugin_loader.h"
#include "inspector/report.h"
#include "inspector/schema.h"

namespace {

using namespace inspector;

constexpr const char* kProgram = "k418qmz-inspect";

void Fail(const std::string& message) {
  fflush(stdout);
  fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

// A reader that went away (`| head`) ends the run as it ends other tools: quietly, by
// the signal that the write would have raised.
[[noreturn]] void EndByBrokenPipe() {
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

bool WriteOut(const std::string& text, FILE* stream) {
  return text.empty() || fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// The images of the run: the arguments, then the --files-from list; the built-in
// sample without any. Returns -1 on success, else the exit status.
int GatherRun(const Options& options, std::vector<ImageRef>& images) {
  std::vector<std::string> paths = options.images;
  if (!options.filesFrom.empty()) {
    std::string error;
    if (!ReadFileList(options.filesFrom, paths, error)) {
      Fail(options.filesFrom + ": " + error);
      return kExitBadInput;
    }
    if (paths.empty()) {
      Fail(options.filesFrom + ": the list names no file");
      return kExitBadInput;
    }
  }
  if (paths.empty()) {
    ImageRef sample;
    sample.loaded = true;
    sample.input = SampleInput();
    images.push_back(std::move(sample));
    return -1;
  }
  // Every file is checked before anything is reported: a run either inspects all of
  // them or names what is wrong and inspects none.
  return GatherImages(paths, images, Fail) ? -1 : kExitBadInput;
}

int LoadThePlugin(const Options& options, Plugin& plugin) {
  std::string path = options.plugin;
  if (path.empty()) {
    std::string tried;
    path = DefaultPluginPath(tried);
    if (path.empty()) {
      Fail("cannot find the plug-in (looked for " + tried + "); use --plugin PATH");
      return kExitBadInput;
    }
  }
  std::string error;
  if (!LoadPlugin(path, options.logLevel, plugin, error)) {
    Fail(path + ": " + error);
    return kExitBadInput;
  }
  return -1;
}

// What a child hands back: its image's report as the writer renders it (so that the
// rendering runs in parallel), then the record itself.
std::string Pack(const std::string& rendered, const Record& record) {
  const uint32_t length = static_cast<uint32_t>(rendered.size());
  std::string payload(reinterpret_cast<const char*>(&length), sizeof length);
  payload += rendered;
  payload += Serialize(record);
  return payload;
}

bool Unpack(const std::string& payload, std::string& rendered, Record& record) {
  uint32_t length = 0;
  if (payload.size() < sizeof length) {
    return false;
  }
  memcpy(&length, payload.data(), sizeof length);
  if (payload.size() - sizeof length < length) {
    return false;
  }
  rendered.assign(payload, sizeof length, length);
  return Deserialize(std::string_view(payload).substr(sizeof length + length), record);
}

// One image in its child: inspected, compared with the golden, rendered.
ChildWork InspectEach(Plugin& plugin, const Options& options, const std::vector<ImageRef>& images,
                      ReportWriter* writer, const Record* golden) {
  return [&plugin, &options, &images, writer, golden](size_t index, std::string& payload) {
    ImageInput scratch;
    const ImageInput* input = nullptr;
    std::string problem;
    Record record;
    if (!LoadImage(images[index], scratch, input, problem)) {
      record = FailedRecord(images[index].path, Status::kUnusable, problem);
    } else {
      Inspection inspection;
      Inspect(plugin, *input, options.sensorName, inspection);
      record = MakeRecord(inspection);
      if (golden != nullptr) {
        CompareWithGolden(record, *golden);
      }
    }
    std::string rendered;
    if (writer != nullptr && record.status() == Status::kOk) {
      writer->Image(record, rendered);
    }
    payload = Pack(rendered, record);
    return true;
  };
}

std::string LabelOf(const ImageRef& ref) { return ref.loaded ? ref.input.label : ref.path; }

// The record an outcome stands for: the child's, or one saying why there is none.
Record RecordOf(const ImageRef& ref, const ImageOutcome& outcome, std::string& rendered) {
  Record record;
  if (outcome.finished && Unpack(outcome.payload, rendered, record)) {
    return record;
  }
  rendered.clear();
  if (outcome.finished) {
    return FailedRecord(LabelOf(ref), Status::kCrashed, "the inspection handed back a damaged report");
  }
  return FailedRecord(LabelOf(ref), outcome.timedOut ? Status::kTimedOut : Status::kCrashed, outcome.problem);
}

// The golden image, inspected as a batch of one through the same scheduler.
int InspectGolden(Plugin& plugin, const Options& options, Record& golden) {
  std::vector<ImageRef> one(1);
  one[0].path = options.golden;
  one[0].loaded = true;
  std::string error;
  if (!LoadImageFile(options.golden, one[0].input, error)) {
    Fail(options.golden + ": " + error);
    return kExitBadInput;
  }
  int status = -1;
  RunBatch(1, BatchOptions{1, 0}, InspectEach(plugin, options, one, nullptr, nullptr), [&](size_t, ImageOutcome& outcome) {
    WriteOut(outcome.err, stderr);
    std::string rendered;
    golden = RecordOf(one[0], outcome, rendered);
    if (golden.status() != Status::kOk) {
      Fail(one[0].input.label + ": " + golden["error"].text + " on the golden image");
      status = kExitPluginFailed;
    }
    return true;
  });
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options, Fail); status >= 0) {
    return status;
  }
  if (!options.writeSample.empty()) {
    std::string error;
    if (!WriteSample(options.writeSample, error)) {
      Fail(options.writeSample + ": " + error);
      return kExitBadInput;
    }
    printf("wrote the built-in sample image (57432 bytes) to %s\n", options.writeSample.c_str());
    return kExitOk;
  }

  std::vector<ImageRef> images;
  if (const int status = GatherRun(options, images); status >= 0) {
    return status;
  }
  Plugin plugin;
  if (const int status = LoadThePlugin(options, plugin); status >= 0) {
    return status;
  }
  // A closed output shows up as EPIPE on a write, so that the run can end tidily.
  signal(SIGPIPE, SIG_IGN);

  const bool withGolden = !options.golden.empty();
  Record golden;
  if (withGolden) {
    if (const int status = InspectGolden(plugin, options, golden); status >= 0) {
      return status;
    }
  }

  const bool spreadPlot = images.size() > 1;
  FILE* plot = nullptr;
  if (!options.plot.empty()) {
    plot = fopen(options.plot.c_str(), "we");
    if (plot == nullptr) {
      Fail(options.plot + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
  }

  const OutputForm form = options.csv ? OutputForm::kCsv : options.json ? OutputForm::kJson : OutputForm::kText;
  const std::unique_ptr<ReportWriter> writer = MakeWriter(form, withGolden ? &golden : nullptr);
  std::string text;
  writer->Begin(text);
  WriteOut(text, stdout);

  const bool sameBuild = !plugin.buildId.empty() && plugin.buildId == kBuiltWithPluginBuildId;
  Summary summary;
  summary.golden = withGolden;
  std::vector<SpreadPoint> spread;
  int status = kExitOk;
  bool brokenPipe = false;
  bool plotFailed = false;
  const Emit emit = [&](size_t index, ImageOutcome& outcome) {
    std::string rendered;
    const Record record = RecordOf(images[index], outcome, rendered);
    if (!outcome.err.empty()) {
      fflush(stdout);
      WriteOut(outcome.err, stderr);
    }
    summary.Count(record);
    switch (record.status()) {
      case Status::kOk: break;
      case Status::kUnusable:
        Fail(record["file"].text + ": " + record["error"].text);
        status = kExitBadInput;
        return true;
      case Status::kCrashed:
      case Status::kTimedOut:
        Fail(record["file"].text + ": " + record["error"].text);
        status = std::max(status, kExitPluginFailed);
        return true;
    }
    WriteOut(rendered, stdout);
    if (ferror(stdout) != 0 || (!outcome.err.empty() && fflush(stdout) != 0)) {
      if (errno == EPIPE) {
        brokenPipe = true;
        return false;
      }
    }
    if (plot != nullptr && spreadPlot) {
      spread.push_back(SpreadPointOf(record));
    } else if (plot != nullptr) {
      plotFailed = !WriteSvgPlot(plot, record, sameBuild, plugin.buildId);
    }
    return true;
  };
  const int jobs = options.jobs > 0 ? options.jobs : DefaultJobs();
  RunBatch(images.size(), BatchOptions{jobs, 0},
           InspectEach(plugin, options, images, writer.get(), withGolden ? &golden : nullptr), emit);
  if (brokenPipe) {
    EndByBrokenPipe();
  }

  if (plot != nullptr) {
    if (spreadPlot) {
      const SpreadPoint goldenPoint = withGolden ? SpreadPointOf(golden) : SpreadPoint();
      plotFailed = !WriteSpreadPlot(plot, spread, withGolden ? &goldenPoint : nullptr);
    }
    if (fclose(plot) != 0 || plotFailed) {
      Fail(options.plot + ": cannot write the plot");
      status = std::max(status, kExitPluginFailed);
    }
  }
  text.clear();
  writer->Summary(summary, text);
  WriteOut(text, stdout);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    if (errno == EPIPE) {
      EndByBrokenPipe();
    }
    Fail(std::string("cannot write the report: ") + strerror(errno));
    return kExitPluginFailed;
  }
  return status;
}
