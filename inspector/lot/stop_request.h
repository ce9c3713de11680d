// A request to stop a running lot (SIGINT, SIGTERM): set from a signal handler, seen by
// the lot at its next record, and able to end a wait for a child's report at once.
#pragma once

namespace inspector {

// Makes what a stop request wakes (a pipe); before RequestStop can be called from a
// signal handler. False (with errno) if it could not.
bool PrepareStop();
// Asks a running batch to stop at the next record because of `signal`: safe in a
// signal handler. A wait for a child's report ends; a write under way is finished.
void RequestStop(int signal);
bool StopRequested();
int StopSignal();  // the signal that asked, 0 if none
// Readable for good once a stop was asked for (-1 before PrepareStop): the waits that
// must end on one watch it, so that the signal needs to interrupt no call.
int StopWakeFd();

}  // namespace inspector
