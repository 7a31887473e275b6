#pragma once
// Signals an office's process group as something outside this program
// would, and waits until the signal has taken hold.
//
// kill() only sends a signal: a process stops or ends once one of its
// threads is scheduled to take it, and only then are the other threads
// stopped too. Under load that can be well after kill() returned, while the
// office's other threads go on answering calls; a test that stops or crashes
// the office at one step would then find it gone at a later one.
#include "platform/files/Process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace signalled_office {

// Whether no thread of any process in the process group `group` runs on:
// each one is stopped, or has ended.
inline bool groupAtRest(pid_t group) {
  const auto atRest = [](char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X'; };
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const auto process = files::processStat(pid.toLongLong());
    if (pid.toLongLong() <= 0 || !process || process->group != group)
      continue;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const auto thread = files::processStat(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
      if (thread && !atRest(thread->state))
        return false;
    }
  }
  return true;
}

} // namespace signalled_office

// Sends `signal` to the process group `group` and returns once every thread
// of it has stopped (SIGSTOP) or ended (a signal that ends a process). The
// kernel sees to both: this waits only for the scheduler, within a limit
// far beyond any scheduler's delay. Returns false, and the test fails, when
// the group could not be signalled or was not at rest within it.
inline bool signalOfficeAndWait(pid_t group, int signal, int limitMs = 120000) {
  if (group <= 0 || ::kill(-group, signal) != 0) {
    ADD_FAILURE() << "the office's process group " << group << " could not be signalled";
    return false;
  }
  QElapsedTimer waited;
  waited.start();
  while (!signalled_office::groupAtRest(group)) {
    if (waited.elapsed() > limitMs) {
      ADD_FAILURE() << "the office's process group " << group << " did not take signal " << signal << " within "
                    << limitMs / 1000 << " seconds";
      return false;
    }
    QThread::msleep(5);
  }
  return true;
}
