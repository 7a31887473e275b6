// Reading a process's stat line.
#include "platform/files/Process.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace files {

std::optional<ProcessStat> processStat(const QString &statFile) {
  QFile f(statFile);
  if (!f.open(QIODevice::ReadOnly))
    return std::nullopt;
  const QByteArray line = f.read(1024);
  // The program's name, in brackets, may hold anything: count after it.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0 || close + 2 >= line.size())
    return std::nullopt;
  // Fields from the state (field 3) on: the group is field 5, the processor
  // time fields 14 and 15, the start 22.
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  if (fields.size() < 20 || fields[0].isEmpty())
    return std::nullopt;
  bool ok = false;
  ProcessStat s;
  s.state = fields[0][0];
  s.group = fields[2].toLongLong();
  s.cpu = fields[11].toULongLong() + fields[12].toULongLong();
  s.start = fields[19].toULongLong(&ok);
  if (!ok)
    return std::nullopt;
  return s;
}

std::optional<ProcessStat> processStat(qint64 pid) {
  return processStat(QStringLiteral("/proc/%1/stat").arg(pid));
}

} // namespace files
