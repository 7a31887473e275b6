// tovu-regedit /s FILE: loads a settings file into the settings tree, at once
// and without questions, in either of the registry editor's forms (see
// Import.h). Exit status 0 when everything was imported; 1 with a
// message on standard error when nothing was; 2 for a wrong command line.
// How the file was read, when there is something to say (read as
// Windows-1252 because it is not valid UTF-8), is said on standard output.
#include "platform/registry/Import.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() != 2 || (args[0].compare(QLatin1String("/s"), Qt::CaseInsensitive) != 0 && args[0] != QLatin1String("-s"))) {
    std::fputs("usage: tovu-regedit /s FILE\n", stderr);
    return 2;
  }
  const reg::ImportResult r = reg::importSettingsFile(args[1]);
  if (!r.notice.isEmpty())
    std::printf("tovu-regedit: %s\n", r.notice.toLocal8Bit().constData());
  if (!r.ok) {
    std::fprintf(stderr, "tovu-regedit: %s\n", r.error.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
