// What the inspector itself needs to run a lot: descriptors, processes, memory. Running
// out of one is the inspector's problem, never the plug-in's or an image's: it runs
// fewer children at once, waits for some to end, or stops with one line of its own.
#pragma once

#include <string>

namespace inspector {

// Whether a call failed for want of a resource of the machine, not for what it was
// asked: EMFILE, ENFILE (descriptors), EAGAIN (processes), ENOMEM.
bool OutOfResources(int error);

// The line that stops a run for it: "cannot create a pipe: Too many open files (the
// inspector ran out of descriptors)".
std::string OutOfResourcesText(const std::string& what, int error);

// How many more descriptors this process may open (its limit less those open), and its
// limit; a large number where there is no limit.
struct DescriptorRoom {
  long free;
  long limit;
};
DescriptorRoom Descriptors();

// Descriptors the run's own process keeps free beside its workers' pipes: an image file
// being checked, a name list, the workbook's temporary files, the plug-in's own.
inline constexpr long kDescriptorsForTheRun = 16;
// And a worker's pipes in it.
inline constexpr long kDescriptorsPerWorker = 2;

}  // namespace inspector
