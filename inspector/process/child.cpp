// Forking, waiting, and the words for how a child ended.
#include "inspector/process/child.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace inspector {

// Runs work in a forked process and turns the way it ended into message text. ForkChild starts it,
// and the parent then collects it through either WaitChild or KillChild, both of which reap the
// pid. WaitChild's ChildEnd carries the raw wait status, which Signalled, Signal and ExitStatus
// decode, and a flag for an expired limit. The text functions take the decoded numbers and hold no
// state.
bool ChildEnd::Signalled() const {
  return WIFSIGNALED(waitStatus);
}
int ChildEnd::Signal() const {
  return WTERMSIG(waitStatus);
}
// -1 marks a child that did not exit normally; real exit statuses are 0 to 255.
int ChildEnd::ExitStatus() const {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

pid_t ForkChild(const std::function<void()>& body, bool dieWithParent) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  // Covers both the parent, which gets the pid, and a failed fork, which gives -1.
  if (pid != 0) {
    return pid;
  }
  if (dieWithParent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended between fork and prctl triggers no signal, but the child then has a new
    // parent pid, which this comparison catches.
    if (getppid() != parent) {
      _exit(1);  // the parent ended before the request took hold
    }
  }
  body();
  _exit(1);  // a body that returns did not finish its work
}

ChildEnd WaitChild(pid_t pid, int timeoutMs) {
  ChildEnd end;
  if (timeoutMs > 0) {
    // A pidfd becomes readable when its process ends, so poll can wait for the child with a limit.
    // It does not reap it.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      int n;
      while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
      }
      if (n == 0) {
        kill(pid, SIGKILL);
        // The wait status will only show a SIGKILL; this flag tells the time limit from a kill by
        // someone else.
        end.timedOut = true;
      }
      close(fd);
    }
  }
  // Reaps the child whether it ended by itself or was killed above, and is the whole wait when
  // there is no limit.
  while (waitpid(pid, &end.waitStatus, 0) < 0 && errno == EINTR) {
  }
  return end;
}

void KillChild(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string CrashedText(int signal) {
  return std::string("the plug-in crashed (") + strsignal(signal) + ")";
}

std::string CrashedText(int signal, const char* when) {
  const char* name = strsignal(signal);
  // The number is given in any case; the name in brackets only if strsignal has one.
  return std::string("the plug-in crashed ") + when + ": signal " + std::to_string(signal) +
         (name != nullptr ? std::string(" (") + name + ")" : std::string());
}

std::string EndedProcessText(int exitStatus, const char* when) {
  return std::string("the plug-in ended the process ") + when + " (exit status " + std::to_string(exitStatus) + ")";
}

std::string EndedEarlyText(int exitStatus) {
  return "the inspection ended early (exit status " + std::to_string(exitStatus) + ")";
}

std::string EndedWithText(int exitStatus) {
  return "the inspection ended with exit status " + std::to_string(exitStatus);
}

std::string SecondsText(int ms) {
  std::string text = std::to_string(ms / 1000);
  if (const int rest = ms % 1000; rest != 0) {
    // For 1050 ms, rest is 50, 1050 becomes "050", trimming leaves "05" and the text is "1.05". As
    // rest is not 0, a nonzero digit always remains.
    std::string digits = std::to_string(1000 + rest).substr(1);  // three digits, leading zeros kept
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text;
}

std::string TimedOutText(int timeoutMs) {
  return "the inspection took longer than " + SecondsText(timeoutMs) + " s and was stopped";
}

std::string OverranText(int timeoutMs, const char* when) {
  return "the plug-in took longer than " + SecondsText(timeoutMs) + " s " + when + " and was stopped";
}

std::string WorkerEndedText() {
  return "the inspection ended early (its worker process ended)";
}

}  // namespace inspector
