// Child processes: forked, waited for with a time limit, and how each one ended said
// in the same words wherever a message tells it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace inspector {

// The most workers a batch runs at a time: each holds a pipe and a process.
inline constexpr int kMaxJobs = 256;

// How a child ended, as waitpid told it.
struct ChildEnd {
  int waitStatus = 0;
  bool timedOut = false;  // stopped after its time limit
  bool Signalled() const;
  int Signal() const;      // when Signalled
  int ExitStatus() const;  // when not
};

// Forks; the child runs `body`, which must end the process itself (exit or _exit).
// `dieWithParent`: the child ends when the process that forked it does, so that no
// orphan goes on working. Returns the child's pid, or -1 with errno set.
pid_t ForkChild(const std::function<void()>& body, bool dieWithParent);

// Waits for child `pid`, killing it after `timeoutMs` (0: no limit).
ChildEnd WaitChild(pid_t pid, int timeoutMs);

// Kills child `pid` and waits for it.
void KillChild(pid_t pid);

// The words for each way a child can end. `what` names what ended ("the plug-in",
// "the inspection"); the load probe says at which step (`when`, "in GetSpec").
std::string CrashedText(int signal);                    // "the plug-in crashed (Aborted)"
std::string CrashedText(int signal, const char* when);  // "the plug-in crashed in GetSpec: signal 11 (...)"
std::string EndedProcessText(int exitStatus,
                             const char* when);  // "the plug-in ended the process while loading (exit status 3)"
std::string EndedEarlyText(int exitStatus);      // "the inspection ended early (exit status 7)"
std::string EndedWithText(int exitStatus);       // "the inspection ended with exit status 7"
std::string TimedOutText(int timeoutMs);         // "the inspection took longer than 0.5 s and was stopped"
std::string OverranText(int timeoutMs,
                        const char* when);  // "the plug-in took longer than 1 s in GetSpec and was stopped"
std::string SecondsText(int ms);            // "10", "0.5", "0.001": as --timeout takes it
std::string WorkerEndedText();              // "the inspection ended early (its worker process ended)"

}  // namespace inspector
