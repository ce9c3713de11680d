// A lot's run: every input file through the batch scheduler, inspected in a child of
// its own, and its record handed to the writers in input order.
#pragma once

#include <stdio.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "inspector/gate/lot_gate.h"
#include "inspector/gate/page_of_lot.h"
#include "inspector/lot/batch.h"
#include "inspector/lot/output.h"
#include "inspector/inputs/image_source.h"
#include "inspector/options.h"
#include "inspector/host/plugin_loader.h"
#include "inspector/lot/progress.h"
#include "inspector/plot/spread.h"
#include "inspector/report/writer.h"

namespace inspector {

// The golden image, inspected as a batch of one through the same scheduler. Returns
// -1 with `golden` filled, else the exit status.
int InspectGolden(Plugin& plugin, const Options& options, Record& golden);

class Lot {
 public:
  // `golden`: its record when the lot is compared with one (kept alive by the caller).
  // `gate`: the tolerance rules with --limits, their checks made (null without).
  Lot(Plugin& plugin, const Options& options, const Record* golden, gate::LotGate* gate = nullptr);
  Lot(const Lot&) = delete;
  Lot& operator=(const Lot&) = delete;
  ~Lot();

  // Opens the plot, the outlier list and the spreadsheet (an unusable path is refused
  // before the run) and makes the report's writer. -1 to go on, else the exit status.
  int OpenOutputs();
  // Forks the workers, before the image lists are opened: a child forked per image
  // copies nothing of them. As many as the inspector has descriptors and processes for
  // (a line says so when they are fewer than asked for); -1 to go on, else the exit
  // status (kExitOutOfResources: not one could start).
  int StartWorkers();
  // Opens the input files' source (the lists read through once, the files counted).
  // -1 to go on, else the exit status.
  int GatherImages();
  // The batch, then the summary; the run's exit status.
  int Run();

 private:
  bool NextTask(std::string& task);
  bool Take(size_t index, ImageOutcome& outcome);
  void Plot(const Record& record);
  void WriteOutliers();
  int EndEarly(int status, const std::string& why);
  int Summarise();
  void WritePage();
  void ClosePlot();
  std::vector<SpreadLimit> SpreadLimits() const;

  Plugin& plugin_;
  const Options& options_;
  const Record* golden_;
  gate::LotGate* gate_;
  FILE* page_ = nullptr;  // --report
  gate::PageOfLot pageOfLot_;
  std::unique_ptr<ReportWriter> writer_;
  std::unique_ptr<ReportWriter> xlsx_;
  FILE* plot_ = nullptr;
  FILE* outliers_ = nullptr;
  bool plotFailed_ = false;
  int plotErrno_ = 0;
  bool curveDrawn_ = false;   // one image: its curve is in the plot
  std::string resourceStop_;  // the inspector ran out of something: the line that says what
  std::vector<SpreadPoint> spread_;
  Batch batch_;
  ImageSource images_;
  std::deque<ImageRef> inFlight_;  // sent to the workers, not yet reported, in order
  Progress progress_;
  inspector::Summary summary_;
  int status_ = 0;
};

}  // namespace inspector
