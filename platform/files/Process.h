#pragma once
// What the system says of a running process, read from its stat line: enough
// to tell a process from a later one given the same number, and whether it
// is stopped or has ended.
#include <QtGlobal>
#include <optional>

namespace files {

struct ProcessStat {
  char state = 0;     // R, S, D, T, t, Z, X, ...
  qint64 group = 0;   // its process group
  quint64 start = 0;  // when it started, in clock ticks since the machine started
  quint64 cpu = 0;    // the processor time it has used, user and system, in clock ticks
};

// The stat of the process (or thread, as "<pid>/task/<tid>") `pid`; nothing
// when there is none.
std::optional<ProcessStat> processStat(qint64 pid);
std::optional<ProcessStat> processStat(const QString &statFile);

} // namespace files
