// The run of a lot, from the first task to the summary line.
//
// Each image is inspected in a child process forked after the plug-in is loaded, so
// every file meets a module object as fresh as the host's after load: the checksum
// answer is cached by the module for its whole life, and a first failure is answered
// differently from later ones. A crash inside the plug-in ends that child only.
#include "inspector/lot/lot.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "inspector/exit_status.h"
#include "inspector/text/file_name.h"
#include "inspector/lot/handover.h"
#include "inspector/lot/image_work.h"
#include "inspector/lot/output.h"
#include "inspector/lot/stop_request.h"
#include "inspector/host/inspection.h"
#include "inspector/plot/curve.h"
#include "inspector/plot/spread.h"
#include "inspector/process/resources.h"
#include "inspector/report/xlsx.h"
#include "inspector/gate/schema_catalogue.h"
#include "inspector/schema/golden.h"

namespace inspector {

int InspectGolden(Plugin& plugin, const Options& options, Record& golden) {
  ImageRef ref;
  ref.path = options.golden;
  ref.loaded = true;
  std::string error;
  if (!LoadImageFile(options.golden, ref.input, error)) {
    Say(options.golden + ": " + error);
    return kExitBadInput;
  }
  int status = -1;
  bool sent = false;
  Batch batch;
  if (batch.Start(BatchOptions{1, options.timeoutMs}, InspectEach(plugin, options, nullptr, nullptr), 1) == 0) {
    Say(batch.shortfall());
    return kExitOutOfResources;
  }
  batch.Run(
      [&](std::string& task) {
        task = TaskOf(ref);
        return !std::exchange(sent, true);
      },
      [&](size_t, ImageOutcome& outcome) {
        if (outcome.outOfResources) {
          Say(outcome.problem);
          status = kExitOutOfResources;
          return false;
        }
        PassOnChildOutput(ref.input.label, outcome);
        std::string rendered;
        golden = RecordOf(ref, outcome, rendered);
        if (golden.status() != Status::kOk) {
          Say(ref.input.label + ": " + golden[Field("error")].text + " on the golden image");
          status = kExitPluginFailed;
        }
        return true;
      });
  return status;
}

Lot::Lot(Plugin& plugin, const Options& options, const Record* golden, gate::LotGate* gate)
    : plugin_(plugin), options_(options), golden_(golden), gate_(gate), progress_(stderr, 0, false) {}

Lot::~Lot() {
  SetProgressLine(nullptr);
  for (FILE* file : {plot_, outliers_, page_}) {
    if (file != nullptr) {
      (void)fclose(file);  // only on a run that already ends with an error of its own
    }
  }
}

int Lot::OpenOutputs() {
  if (!options_.plot.empty()) {
    plot_ = fopen(options_.plot.c_str(), "we");
    if (plot_ == nullptr) {
      Say(options_.plot + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
  }
  if (!options_.outliers.empty()) {
    outliers_ = fopen(options_.outliers.c_str(), "we");
    if (outliers_ == nullptr) {
      Say(options_.outliers + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
  }
  if (!options_.xlsx.empty()) {
    std::string error;
    xlsx_ = OpenXlsxWriter(options_.xlsx, golden_, gate_ != nullptr, error);
    if (xlsx_ == nullptr) {
      Say(options_.xlsx + ": " + error);
      return kExitBadInput;
    }
  }
  if (!options_.report.empty()) {
    page_ = fopen(options_.report.c_str(), "we");
    if (page_ == nullptr) {
      Say(options_.report + ": cannot create: " + strerror(errno));
      return kExitBadInput;
    }
    if (gate_ != nullptr) gate_->KeepValues();
  }
  const OutputForm form = options_.csv ? OutputForm::kCsv : options_.json ? OutputForm::kJson : OutputForm::kText;
  writer_ = MakeWriter(form, golden_, gate_ != nullptr);
  return -1;
}

int Lot::StartWorkers() {
  const int jobs = options_.jobs > 0 ? std::min(options_.jobs, kMaxJobs) : std::min(DefaultJobs(), kMaxJobs);
  const size_t started = batch_.Start(BatchOptions{jobs, options_.timeoutMs},
                                      InspectEach(plugin_, options_, writer_.get(), golden_, gate_));
  if (started == 0) {
    Say(batch_.shortfall());
    return kExitOutOfResources;
  }
  // Fewer at once, never a failed image: the lot goes on with the workers it has.
  if (started < static_cast<size_t>(jobs)) {
    Say(std::to_string(started) + " jobs at a time, not " + std::to_string(jobs) + ": " + batch_.shortfall());
  }
  return -1;
}

int Lot::GatherImages() {
  std::vector<NameListOption> lists;
  if (!options_.filesFrom.empty()) {
    lists.push_back({options_.filesFrom, ListForm::kLines});
  }
  if (!options_.files0From.empty()) {
    lists.push_back({options_.files0From, ListForm::kNul});
  }
  GatherOptions gather;
  gather.recursive = options_.recursive;
  std::string error;
  if (!images_.Open(options_.images, lists, gather, error)) {
    Say(error);
    return kExitBadInput;
  }
  summary_.golden = golden_ != nullptr;
  summary_.limits = gate_ != nullptr;
  if (gate_ != nullptr) summary_.rulesFile = gate_->rules().file;
  progress_ = Progress::ForStderr(images_.total());
  SetProgressLine(&progress_);
  return -1;
}

bool Lot::NextTask(std::string& task) {
  ImageRef ref;
  if (!resourceStop_.empty() || !images_.Next(ref)) {
    return false;
  }
  if (ref.outOfResources) {
    resourceStop_ = ref.path + ": " + ref.problem + " (the inspector ran out of descriptors or memory)";
    return false;
  }
  task = TaskOf(ref);
  if (ref.loaded) {
    ref.input.record = std::vector<uint8_t>();  // the task holds it; only the label is needed here
  }
  inFlight_.push_back(std::move(ref));
  return true;
}

bool Lot::Take(size_t index, ImageOutcome& outcome) {
  const ImageRef ref = std::move(inFlight_.front());
  inFlight_.pop_front();
  if (outcome.outOfResources) {
    resourceStop_ = outcome.problem;  // the inspector's problem: no row, the run stops
    return false;
  }
  std::string rendered;
  const Record record = RecordOf(ref, outcome, rendered);
  // The name as given: Say escapes it once, to the form the reports show.
  const std::string name = LabelOf(ref);
  PassOnChildOutput(name, outcome);
  summary_.Count(record);
  if (gate_ != nullptr && record.status() == Status::kOk) {
    gate_->Count(gate::RecordReader(record), record[Field("limits.failures")].number != 0);
  }
  if (page_ != nullptr) {
    pageOfLot_.Add(record);
  }
  if (record.status() != Status::kOk) {
    Say(name + ": " + record[Field("error")].text);
    status_ = std::max(status_, record.status() == Status::kUnusable ? kExitBadInput : kExitPluginFailed);
    rendered.clear();
    writer_->Image(record, rendered);
  }
  if (!WriteReport(rendered) || (!outcome.err.empty() && fflush(stdout) != 0)) {
    EndByOutputFailure("standard output", errno);
  }
  if (xlsx_ != nullptr) {
    std::string note;
    xlsx_->Image(record, note);
    if (!note.empty()) {
      Say(options_.xlsx + ": " + note);
    }
  }
  Plot(record);
  progress_.Update(index + 1);
  return true;
}

// One image: its curve, drawn at once; several: the spread, drawn at the end.
void Lot::Plot(const Record& record) {
  if ((plot_ == nullptr && outliers_ == nullptr) || record.status() != Status::kOk) {
    return;
  }
  if (images_.total() > 1) {
    spread_.push_back(SpreadPointOf(record));
    return;
  }
  if (plot_ == nullptr) {
    return;
  }
  const bool sameBuild = !plugin_.buildId.empty() && plugin_.buildId == kBuiltWithPluginBuildId;
  plotFailed_ = !WriteSvgPlot(plot_, record, sameBuild, plugin_.buildId);
  plotErrno_ = errno;
  curveDrawn_ = true;
}

int Lot::Run() {
  std::string text;
  writer_->Begin(text);
  WriteReportOrEnd(text);
  batch_.Run([this](std::string& task) { return NextTask(task); },
             [this](size_t index, ImageOutcome& outcome) { return Take(index, outcome); });
  progress_.Erase();
  SetProgressLine(nullptr);
  if (!resourceStop_.empty()) {
    return EndEarly(kExitOutOfResources, resourceStop_ + "; stopped after ");
  }
  if (StopRequested()) {
    return EndEarly(128 + StopSignal(), "stopped by " + std::string(strsignal(StopSignal())) + " after ");
  }
  return Summarise();
}

// A run that ends before its last image: every output ends after a whole record and is
// closed as a valid file (the plot and the workbook of the images reported so far);
// one line says why and how far the run got.
int Lot::EndEarly(int status, const std::string& why) {
  if (fflush(stdout) != 0 && errno != EPIPE) {
    Say(std::string("standard output: cannot write: ") + strerror(errno));
  }
  if (gate_ != nullptr) {
    summary_.capability = gate_->Rows();  // of the images so far, for the workbook and the page
  }
  if (outliers_ != nullptr) {
    const std::string list = OutlierList(spread_);
    const bool written = fwrite(list.data(), 1, list.size(), outliers_) == list.size();
    if (fclose(outliers_) != 0 || !written) {
      Say(options_.outliers + ": cannot write: " + strerror(errno));
    }
    outliers_ = nullptr;
  }
  if (plot_ != nullptr) {
    // One image: its curve is there already, once reported; else the spread so far.
    if (images_.total() > 1 || !curveDrawn_) {
      const SpreadPoint goldenPoint = golden_ != nullptr ? SpreadPointOf(*golden_) : SpreadPoint();
      std::string why;
      plotFailed_ =
          !WriteSpreadPlot(plot_, spread_, golden_ != nullptr ? &goldenPoint : nullptr, why, SpreadLimits()) ||
          plotFailed_;
    }
    if (fclose(plot_) != 0 || plotFailed_) {
      Say(options_.plot + ": cannot write: " + strerror(errno));
    }
    plot_ = nullptr;
  }
  if (xlsx_ != nullptr) {
    std::string text;
    std::string error;
    xlsx_->Summary(summary_, text);
    if (!CloseXlsxWriter(*xlsx_, error)) {
      Say(options_.xlsx + ": " + error);
    }
    xlsx_.reset();
  }
  if (page_ != nullptr) {
    WritePage();  // of the images so far, as every other output ends after a whole record
  }
  Say(why + SummaryLine(summary_));
  return status;
}

// The full list of the outliers the spread plot's rule finds (one image: none).
void Lot::WriteOutliers() {
  const std::string list = OutlierList(spread_);
  const bool written = fwrite(list.data(), 1, list.size(), outliers_) == list.size();
  const int writeErrno = errno;
  const bool closed = fclose(outliers_) == 0;
  outliers_ = nullptr;
  if (!written || !closed) {
    EndByOutputFailure(options_.outliers, !written ? writeErrno : errno);
  }
}

void Lot::WritePage() {
  if (gate_ != nullptr) {
    summary_.capability = gate_->Rows();
  }
  const std::string html = pageOfLot_.Html(summary_, gate_, golden_ != nullptr ? (*golden_)[Field("file")].text : "");
  const bool written = fwrite(html.data(), 1, html.size(), page_) == html.size();
  const int writeErrno = errno;
  const bool closed = fclose(page_) == 0;
  page_ = nullptr;
  if (!written || !closed) {
    EndByOutputFailure(options_.report, !written ? writeErrno : errno);
  }
}

// The limits of the rules, for the spread plot's columns.
std::vector<SpreadLimit> Lot::SpreadLimits() const {
  std::vector<SpreadLimit> limits;
  if (gate_ != nullptr) {
    for (const gate::CapabilityRow& row : gate_->Rows()) limits.push_back({row.field, row.lower, row.upper});
  }
  return limits;
}

// The picture at the end: the spread of several images (one image's curve was drawn
// as it came), with the limits of the rules on its columns.
void Lot::ClosePlot() {
  if (images_.total() > 1) {
    const SpreadPoint goldenPoint = golden_ != nullptr ? SpreadPointOf(*golden_) : SpreadPoint();
    std::string why;
    plotFailed_ = !WriteSpreadPlot(plot_, spread_, golden_ != nullptr ? &goldenPoint : nullptr, why, SpreadLimits());
    plotErrno_ = errno;
  }
  const bool closed = fclose(plot_) == 0;
  plot_ = nullptr;
  if (!closed || plotFailed_) {
    EndByOutputFailure(options_.plot, plotFailed_ ? plotErrno_ : errno);
  }
}

int Lot::Summarise() {
  if (outliers_ != nullptr) {
    WriteOutliers();
  }
  if (plot_ != nullptr) {
    ClosePlot();
  }
  if (gate_ != nullptr) {
    summary_.capability = gate_->Rows();
  }
  if (page_ != nullptr) {
    WritePage();
  }
  std::string text;
  writer_->Summary(summary_, text);
  if (!WriteReport(text) || fflush(stdout) != 0) {
    EndByOutputFailure("standard output", errno);
  }
  if (xlsx_ != nullptr) {
    std::string error;
    xlsx_->Summary(summary_, text);
    if (!CloseXlsxWriter(*xlsx_, error)) {
      Say(options_.xlsx + ": " + error);
      return kExitOutputFailed;
    }
  }
  ToStderr(std::string(kProgram) + ": " + SummaryLine(summary_) + "\n");
  // With rules the tolerances are the gate: a serial differs from the golden's on every
  // module, so an exact difference alone fails nothing then.
  const bool someFailed = summary_.failed != 0 || summary_.brokeRule != 0 ||
                          (gate_ == nullptr && golden_ != nullptr && summary_.goldenDifferent != 0);
  if (status_ == kExitOk && options_.check && someFailed) {
    return kExitCheckFailed;
  }
  return status_;
}

}  // namespace inspector
