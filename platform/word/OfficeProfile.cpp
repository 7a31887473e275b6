// The office's profile folder: made by a first run of its own, marked as
// ours, its settings set for a hidden office, and checked to be usable.
#include "platform/word/WordPrivate.h"
#include "platform/word/OfficePrivate.h"
#include "platform/files/Process.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

#include <QDateTime>
#include <QUrl>
#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <optional>
#include <set>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace word::detail {

// The office's version, as its installation names it ("7.4"), or empty.
static QString installedOfficeVersion(const OfficeOptions &options) {
  static std::map<QString, QString> known;
  const QString dir = programDir(options);
  if (auto it = known.find(dir); it != known.end())
    return it->second;
  QFile f(dir + QStringLiteral("/../share/registry/main.xcd"));
  QString version;
  if (f.open(QIODevice::ReadOnly)) {
    static const QRegularExpression setupVersion(
        QStringLiteral("oor:name=\"ooSetupVersion\"[^>]*>\\s*<value>([0-9][^<]*)</value>"));
    version = setupVersion.match(QString::fromUtf8(f.readAll())).captured(1);
  }
  known[dir] = version;
  return version;
}

// The office runs a round of graphics self-tests, seconds of work ahead of
// any call, at every start on a profile that has not recorded the office's
// version as the last one used; it records it only when it opens a window
// of its own, which ours never does. So the profile records it here (the
// office keeps the entry from then on).
//
// And an office of ours has no start window: when the user closes the last
// document it shows (a manual left for viewing) while no program is
// connected to it, the office ends instead of showing its start window,
// which would keep it for good. (While a program of ours is connected, it
// only closes that window, and the program ends the office once nothing is
// left in it.)
static void recordOfficeVersion(const OfficeOptions &options, const QString &settings) {
  QFile f(settings);
  if (!f.open(QIODevice::ReadOnly))
    return;
  QByteArray xml = f.readAll();
  f.close();
  const QString version = installedOfficeVersion(options);
  const qsizetype end = xml.lastIndexOf("</oor:items>");
  if (end < 0)
    return;
  QByteArray added;
  if (!version.isEmpty() && !xml.contains("\"ooSetupLastVersion\""))
    added += "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
             "oor:op=\"fuse\"><value>" +
             version.toHtmlEscaped().toUtf8() + "</value></prop></item>\n";
  static const QByteArray noStartWindow =
      "<item oor:path=\"/org.openoffice.Setup/Office/Factories\"><node "
      "oor:name=\"com.sun.star.frame.StartModule\" oor:op=\"remove\"/></item>\n";
  if (!xml.contains("\"com.sun.star.frame.StartModule\" oor:op=\"remove\""))
    added += noStartWindow;
  if (added.isEmpty())
    return;
  xml.insert(end, added);
  QSaveFile out(settings);
  if (out.open(QIODevice::WriteOnly) && out.write(xml) == xml.size())
    out.commit();
}

// A new profile is made by the office's first start, which then starts the
// office a second time: an office started to listen on a new profile would
// listen twice, the first time for a moment only. So a new profile is made
// first, by a run that ends once the office is ready.
static QString ourProfileMark(const QString &profile) { return profile + QStringLiteral("/tovu-profile"); }

bool isOurOfficeProfile(const QString &profile) {
  struct stat st {};
  return !profile.isEmpty() && ::lstat(QFile::encodeName(ourProfileMark(profile)).constData(), &st) == 0 &&
         S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

void prepareProfile(const OfficeOptions &options, const QString &profile) {
  if (!isOurOfficeProfile(profile)) {
    QFile mark(ourProfileMark(profile));
    if (QDir().mkpath(profile) && mark.open(QIODevice::WriteOnly))
      mark.write("Offices of Tovu run on this profile.\n");
  }
  const QString settings = profile + QStringLiteral("/user/registrymodifications.xcu");
  if (!QFileInfo::exists(settings)) {
    // That run leaves its folder of temporary files behind when it ends:
    // it gets one of its own, which goes with it.
    QTemporaryDir scratch(temporaryFolder(options, profile) + QStringLiteral("/tovu-profile-XXXXXX"));
    if (!scratch.isValid())
      throw Error(QStringLiteral("Could not make a temporary folder for the office: %1").arg(scratch.errorString()));
    const pid_t pid = spawnProgram(options, profile, QString(), true, scratch.path());
    QElapsedTimer waited;
    waited.start();
    StoppedFor stopped;
    while (waitExit(pid, 100) == -1 && waited.elapsed() < options.startTimeoutMs)
      if (stopped.note(groupStopped(pid)) >= options.stoppedLimitMs)
        endStoppedStart(pid);
    if (waited.elapsed() >= options.startTimeoutMs) {
      stopProcess(pid);
      throw Error(QStringLiteral("The office did not make its profile in %1 within %2 seconds")
                      .arg(profile)
                      .arg(options.startTimeoutMs / 1000));
    }
  }
  recordOfficeVersion(options, settings);
}

// Why the office could not use its profile folder (make it, or write its
// settings there), or empty. An office on a folder it cannot write never
// gets ready: this is asked first, so that the user hears of it at once.
QString profileProblem(const QString &profile) {
  if (!QDir().mkpath(profile)) {
    QString ancestor = QFileInfo(profile).absolutePath();
    while (!QFileInfo::exists(ancestor) && ancestor != QStringLiteral("/"))
      ancestor = QFileInfo(ancestor).absolutePath();
    return QStringLiteral("the folder %1 cannot be made: %2")
        .arg(profile, QFileInfo(ancestor).isDir() ? QStringLiteral("there is no right to write in %1").arg(ancestor)
                                                  : QStringLiteral("%1 is not a folder").arg(ancestor));
  }
  // A profile once used with another user's rights (run with sudo) holds
  // files of that user: each part the office writes must be ours.
  for (const QString &path : {profile, profile + QStringLiteral("/user"),
                              profile + QStringLiteral("/user/registrymodifications.xcu")}) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
      continue;
    const bool folder = S_ISDIR(st.st_mode);
    const QString kind = folder ? QStringLiteral("the folder") : QStringLiteral("the file");
    const QString me = userEntry(::getuid()).name;
    if (st.st_uid != ::getuid())
      return QStringLiteral("%1 %2 belongs to %3, not to %4 who runs the office; give it back to %4 (or remove it) "
                            "and try again")
          .arg(kind, path, userEntry(st.st_uid).name, me);
    if (::access(QFile::encodeName(path).constData(), folder ? (W_OK | X_OK) : W_OK) != 0 || !(st.st_mode & S_IWUSR))
      return QStringLiteral("%1 %2 cannot be written by %3; allow %3 to write it (or remove it) and try again")
          .arg(kind, path, me);
  }
  return QString();
}


} // namespace word::detail
