#pragma once
// Signals an office's process group as something outside this program
// would, and waits until the signal has taken hold.
//
// kill() only sends a signal: a process stops or ends once one of its
// threads is scheduled to take it, and only then are the other threads
// stopped too. Under load that can be well after kill() returned, while the
// office's other threads go on answering calls; a test that stops or crashes
// the office at one step would then find it gone at a later one.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>
#include <csignal>
#include <sys/types.h>

namespace signalled_office {

// The state letter and process group of a /proc stat line, or a 0 state.
struct Stat {
  char state = 0;
  qint64 group = 0;
};
inline Stat readStat(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QByteArray stat = f.read(512);
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0)
    return {};
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 3 || fields[0].isEmpty())
    return {};
  return {fields[0][0], fields[2].toLongLong()};
}

// Whether no thread of any process in the process group `group` runs on:
// each one is stopped, or has ended.
inline bool groupAtRest(pid_t group) {
  const auto atRest = [](char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X'; };
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (pid.toLongLong() <= 0 || readStat(QStringLiteral("/proc/%1/stat").arg(pid)).group != group)
      continue;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const Stat t = readStat(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
      if (t.state != 0 && !atRest(t.state))
        return false;
    }
  }
  return true;
}

} // namespace signalled_office

// Sends `signal` to the process group `group` and returns once every thread
// of it has stopped (SIGSTOP) or ended (a signal that ends a process). The
// kernel sees to both: this waits only for the scheduler.
inline void signalOfficeAndWait(pid_t group, int signal) {
  if (group <= 0 || ::kill(-group, signal) != 0)
    return;
  while (!signalled_office::groupAtRest(group))
    QThread::msleep(5);
}
