// k418qmz-inspect: loads the K418QMZ camera-module plug-in the way the camera host
// does and reports everything it decodes from OTP images.
//
// Each image is inspected in a child process forked after the plug-in is loaded, so
// every file meets a module object as fresh as the host's after load: the checksum
// answer is cached by the module for its whole life, and a first failure is answered
// differently from later ones. A crash inside the plug-in ends that child only.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "inspector/batch.h"
#include "inspector/exit_status.h"
#include "inspector/file_name.h"
#include "inspector/image_file.h"
#include "inspector/image_list.h"
#include "inspector/inspection.h"
#include "inspector/options.h"
#include "inspector/plugin_loader.h"
#include "inspector/progress.h"
#include "inspector/report.h"
#include "inspector/schema.h"

namespace {

using namespace inspector;

constexpr const char* kProgram = "k418qmz-inspect";

Progress* g_progress = nullptr;  // erased before any line goes to stderr
volatile sig_atomic_t g_signal = 0;

void Fail(const std::string& message) {
  fflush(stdout);
  if (g_progress != nullptr) g_progress->Erase();
  fprintf(stderr, "%s: %s\n", kProgram, EscapeFileName(message).c_str());
}

void OnStopSignal(int sig) {
  g_signal = sig;
  RequestStop();
}

// A reader that went away (`| head`) ends the run as it ends other tools: quietly, by
// the signal that the write would have raised.
[[noreturn]] void EndByBrokenPipe() {
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
  _exit(128 + SIGPIPE);
}

// Writes `text` to stdout; false (with errno) if it could not be written.
bool WriteReport(const std::string& text) {
  return text.empty() || (fwrite(text.data(), 1, text.size(), stdout) == text.size() && ferror(stdout) == 0);
}

// The output cannot take the report: one line naming it and why, and the run stops.
[[noreturn]] void EndByOutputFailure(const std::string& output, int error) {
  if (error == EPIPE) {
    EndByBrokenPipe();
  }
  Fail(output + ": cannot write: " + strerror(error != 0 ? error : EIO));
  _exit(kExitOutputFailed);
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

// The input files of the run, in order, usable or not: the arguments, then the name
// lists; the built-in sample without any. Returns -1 on success, else the exit status.
int GatherRun(const Options& options, std::vector<ImageRef>& images) {
  std::vector<std::string> paths = options.images;
  const struct {
    const std::string& list;
    bool (*read)(const std::string&, std::vector<std::string>&, std::string&);
  } lists[] = {{options.filesFrom, ReadFileList}, {options.files0From, ReadFileList0}};
  for (const auto& l : lists) {
    if (l.list.empty()) {
      continue;
    }
    std::string error;
    const size_t before = paths.size();
    if (!l.read(l.list, paths, error)) {
      Fail(l.list + ": " + error);
      return kExitBadInput;
    }
    if (paths.size() == before) {
      Fail(l.list + ": the list names no file");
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
  GatherOptions gather;
  gather.recursive = options.recursive;
  CollectImages(paths, gather, images);
  return -1;
}

// An image's task: what its child needs of it (the list itself stays in the parent).
std::string TaskOf(const ImageRef& ref) {
  std::string task;
  const auto put = [&task](const std::string& s) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    task.append(reinterpret_cast<const char*>(&n), sizeof n);
    task += s;
  };
  put(ref.path);
  put(ref.problem);
  task.push_back(ref.loaded ? 1 : 0);
  if (ref.loaded) {
    put(ref.input.label);
    task.push_back(ref.input.builtIn ? 1 : 0);
    task.push_back(ref.input.form == ImageForm::kRawDump ? 1 : 0);
    const uint64_t size = ref.input.fileSize;
    task.append(reinterpret_cast<const char*>(&size), sizeof size);
    put(std::string(ref.input.record.begin(), ref.input.record.end()));
  }
  return task;
}

bool RefOf(const std::string& task, ImageRef& ref) {
  size_t at = 0;
  const auto get = [&](std::string& s) {
    uint32_t n = 0;
    if (task.size() - at < sizeof n) return false;
    memcpy(&n, task.data() + at, sizeof n);
    at += sizeof n;
    if (task.size() - at < n) return false;
    s.assign(task, at, n);
    at += n;
    return true;
  };
  if (!get(ref.path) || !get(ref.problem) || at >= task.size()) return false;
  ref.loaded = task[at++] != 0;
  if (!ref.loaded) return at == task.size();
  uint64_t size = 0;
  std::string record;
  if (!get(ref.input.label) || task.size() - at < 2 + sizeof size) return false;
  ref.input.builtIn = task[at++] != 0;
  ref.input.form = task[at++] != 0 ? ImageForm::kRawDump : ImageForm::kHostRecord;
  memcpy(&size, task.data() + at, sizeof size);
  at += sizeof size;
  ref.input.fileSize = size;
  if (!get(record)) return false;
  ref.input.record.assign(record.begin(), record.end());
  return at == task.size();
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
ChildWork InspectEach(Plugin& plugin, const Options& options, ReportWriter* writer, const Record* golden) {
  return [&plugin, &options, writer, golden](const std::string& task, std::string& payload) {
    ImageRef ref;
    if (!RefOf(task, ref)) {
      return false;
    }
    ImageInput scratch;
    const ImageInput* input = nullptr;
    std::string problem = ref.problem;
    Record record;
    if (!problem.empty() || !LoadImage(ref, scratch, input, problem)) {
      record = FailedRecord(ref.path, Status::kUnusable, problem);
    } else {
      Inspection inspection;
      Inspect(plugin, *input, options.sensorName, inspection);
      record = MakeRecord(inspection);
      if (golden != nullptr) {
        CompareWithGolden(record, *golden);
      }
    }
    std::string rendered;
    if (writer != nullptr) {
      writer->Image(record, rendered);
    }
    payload = Pack(rendered, record);
    return true;
  };
}

std::string LabelOf(const ImageRef& ref) {
  return ref.loaded ? ref.input.label : ref.path;
}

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

// What the plug-in printed on its stdout goes to stderr, each line tagged: it never
// reaches the report.
void PassOnPluginStdout(const std::string& name, const std::string& out) {
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = std::min(out.find('\n', at), out.size());
    Fail(name + ": plug-in stdout: " + out.substr(at, end - at));
    at = end + 1;
  }
}

// The golden image, inspected as a batch of one through the same scheduler.
int InspectGolden(Plugin& plugin, const Options& options, Record& golden) {
  ImageRef ref;
  ref.path = options.golden;
  ref.loaded = true;
  std::string error;
  if (!LoadImageFile(options.golden, ref.input, error)) {
    Fail(options.golden + ": " + error);
    return kExitBadInput;
  }
  int status = -1;
  Batch batch;
  batch.Start(BatchOptions{1, options.timeoutSeconds * 1000}, InspectEach(plugin, options, nullptr, nullptr), 1);
  batch.Run(
      1, [&](size_t) { return TaskOf(ref); },
      [&](size_t, ImageOutcome& outcome) {
        fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
        PassOnPluginStdout(ref.input.label, outcome.out);
        std::string rendered;
        golden = RecordOf(ref, outcome, rendered);
        if (golden.status() != Status::kOk) {
          Fail(ref.input.label + ": " + golden["error"].text + " on the golden image");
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

  Plugin plugin;
  if (const int status = LoadThePlugin(options, plugin); status >= 0) {
    return status;
  }
  // A closed output shows up as EPIPE on a write, so that the run can end tidily.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;  // no SA_RESTART: a waiting read ends
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);

  const bool withGolden = !options.golden.empty();
  Record golden;
  if (withGolden) {
    if (const int status = InspectGolden(plugin, options, golden); status >= 0) {
      return status;
    }
  }
  FILE* plot = nullptr;
  if (!options.plot.empty()) {
    plot = fopen(options.plot.c_str(), "we");
    if (plot == nullptr) {
      Fail(options.plot + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
  }
  const Record* goldenRecord = withGolden ? &golden : nullptr;
  std::unique_ptr<ReportWriter> xlsx;
  if (!options.xlsx.empty()) {
    std::string error;
    xlsx = OpenXlsxWriter(options.xlsx, goldenRecord, error);
    if (xlsx == nullptr) {
      Fail(options.xlsx + ": " + error);
      return kExitBadInput;
    }
  }
  const OutputForm form = options.csv ? OutputForm::kCsv : options.json ? OutputForm::kJson : OutputForm::kText;
  const std::unique_ptr<ReportWriter> writer = MakeWriter(form, goldenRecord);

  // The workers start before the list exists, so that what forks per image stays small.
  const int jobs = options.jobs > 0 ? std::min(options.jobs, kMaxJobs) : std::min(DefaultJobs(), kMaxJobs);
  Batch batch;
  batch.Start(BatchOptions{jobs, options.timeoutSeconds * 1000},
              InspectEach(plugin, options, writer.get(), goldenRecord));

  std::vector<ImageRef> images;
  if (const int status = GatherRun(options, images); status >= 0) {
    return status;
  }
  Progress progress = Progress::ForStderr(images.size());
  g_progress = &progress;

  std::string text;
  writer->Begin(text);
  if (!WriteReport(text)) {
    EndByOutputFailure("standard output", errno);
  }

  const bool sameBuild = !plugin.buildId.empty() && plugin.buildId == kBuiltWithPluginBuildId;
  const bool spreadPlot = images.size() > 1;
  Summary summary;
  summary.golden = withGolden;
  std::vector<SpreadPoint> spread;
  int status = kExitOk;
  bool plotFailed = false;
  int plotErrno = 0;
  const Emit emit = [&](size_t index, ImageOutcome& outcome) {
    std::string rendered;
    const Record record = RecordOf(images[index], outcome, rendered);
    const std::string& name = record["file"].text;
    if (!outcome.err.empty()) {
      fflush(stdout);
      progress.Erase();
      fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
    }
    PassOnPluginStdout(name, outcome.out);
    summary.Count(record);
    if (record.status() != Status::kOk) {
      Fail(name + ": " + record["error"].text);
      status = std::max(status, record.status() == Status::kUnusable ? kExitBadInput : kExitPluginFailed);
      writer->Image(record, rendered = std::string());
    }
    if (!WriteReport(rendered) || (!outcome.err.empty() && fflush(stdout) != 0)) {
      EndByOutputFailure("standard output", errno);
    }
    if (xlsx != nullptr) {
      xlsx->Image(record, text);
    }
    if (plot != nullptr && record.status() == Status::kOk) {
      if (spreadPlot) {
        spread.push_back(SpreadPointOf(record));
      } else {
        plotFailed = !WriteSvgPlot(plot, record, sameBuild, plugin.buildId);
        plotErrno = errno;
      }
    }
    progress.Update(index + 1);
    return true;
  };
  batch.Run(
      images.size(), [&](size_t index) { return TaskOf(images[index]); }, emit);
  progress.Erase();
  g_progress = nullptr;

  if (g_signal != 0) {
    // Every output ends after a whole record; the summary says how far the run got.
    if (fflush(stdout) != 0 && errno != EPIPE) {
      Fail(std::string("standard output: cannot write: ") + strerror(errno));
    }
    Fail("stopped by " + std::string(strsignal(g_signal)) + " after " + SummaryLine(summary));
    return 128 + g_signal;
  }

  if (plot != nullptr) {
    if (spreadPlot) {
      const SpreadPoint goldenPoint = withGolden ? SpreadPointOf(golden) : SpreadPoint();
      plotFailed = !WriteSpreadPlot(plot, spread, withGolden ? &goldenPoint : nullptr);
      plotErrno = errno;
    }
    if (fclose(plot) != 0 || plotFailed) {
      EndByOutputFailure(options.plot, plotFailed ? plotErrno : errno);
    }
  }
  text.clear();
  writer->Summary(summary, text);
  if (!WriteReport(text) || fflush(stdout) != 0) {
    EndByOutputFailure("standard output", errno);
  }
  if (xlsx != nullptr) {
    std::string error;
    xlsx->Summary(summary, text);
    if (!CloseXlsxWriter(*xlsx, error)) {
      Fail(options.xlsx + ": " + error);
      return kExitOutputFailed;
    }
  }
  fprintf(stderr, "%s: %s\n", kProgram, SummaryLine(summary).c_str());
  if (status == kExitOk && options.check && (summary.failed != 0 || (withGolden && summary.goldenDifferent != 0))) {
    return kExitCheckFailed;
  }
  return status;
}
