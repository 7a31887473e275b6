#pragma once
// For a test's helper process, run in the child between fork and exec (or
// before it goes on on its own): the child is killed when the test program
// ends, so that no helper outlives a test that dies. Set after any change of
// user, which clears it.
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

inline void endWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) // the parent ended before the line above
    ::_exit(1);
}
