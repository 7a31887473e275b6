// Each office's temporary folder (in TMPDIR, /tmp or /var/tmp, the first
// that can be written and has room), and the watcher that ends an office
// once no program of ours uses it and removes its folder.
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


extern char **environ;

namespace word::detail {

static bool writableFolder(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// The room an office needs in its temporary folder before it starts: its
// own files, and a copy of a long manual while it is written. An office
// whose folder is full does not fail: it keeps trying, at full processor, so
// a full folder is found here, before the office needs it.
static constexpr qint64 kTemporaryRoom = 32ll << 20;

static qint64 roomIn(const OfficeOptions &options, const QString &folder) {
  if (options.freeSpace)
    return options.freeSpace(folder);
  struct statvfs st {};
  if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
    return -1;
  if (st.f_files > 0 && (::geteuid() == 0 ? st.f_ffree : st.f_favail) < 64)
    return 0; // no file can be made there
  return qint64(::geteuid() == 0 ? st.f_bfree : st.f_bavail) * qint64(st.f_frsize);
}

// Where an office's temporary folder may be made, in the order they are
// tried: TMPDIR (empty when it is not set), /tmp, /var/tmp, and last a
// folder beside the office's profile.
static QStringList temporaryFolderCandidates(const QString &profile) {
  return {qEnvironmentVariable("TMPDIR"), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
          QFileInfo(profile).absolutePath() + QStringLiteral("/tmp")};
}

// The folder in which the office's own temporary folder is made: the first
// of the candidates this program may write in that has room. Throws, naming
// each and what is wrong with it, when none can be used.
QString temporaryFolder(const OfficeOptions &options, const QString &profile) {
  const QStringList candidates = temporaryFolderCandidates(profile);
  const QString tmpdir = candidates.first(), own = candidates.last();
  QStringList refused;
  if (tmpdir.isEmpty())
    refused << QStringLiteral("TMPDIR is not set");
  for (const QString &candidate : candidates) {
    if (candidate.isEmpty())
      continue;
    const QString name = candidate == tmpdir ? QStringLiteral("TMPDIR (%1)").arg(tmpdir) : candidate;
    if (candidate == own && !QDir().mkpath(own)) {
      refused << QStringLiteral("%1 cannot be made").arg(own);
      continue;
    }
    if (!QFileInfo(candidate).isDir()) {
      refused << QStringLiteral("%1 %2").arg(name, QFileInfo::exists(candidate) ? QStringLiteral("is not a folder")
                                                                                : QStringLiteral("does not exist"));
      continue;
    }
    if (!writableFolder(candidate)) {
      refused << QStringLiteral("%1 cannot be written").arg(name);
      continue;
    }
    const qint64 room = roomIn(options, candidate);
    if (room >= 0 && room < kTemporaryRoom) {
      refused << QStringLiteral("%1 is full (%2 MB free)").arg(name).arg(room >> 20);
      continue;
    }
    return candidate;
  }
  throw Error(QStringLiteral("There is no folder for temporary files that the office can use: %1. Free some room "
                             "in one of them, or set TMPDIR to a folder that has room.")
                  .arg(refused.join(QStringLiteral("; "))));
}

// ---------------------------------------------------------------- each office's temporary folder

// Each office started here works in a temporary folder of its own,
// "tovu-office-XXXXXX" in the temporary folder, which goes when the office
// ends: whatever the office leaves there (its own folders of temporary
// files, kept when it is killed) goes with it. The folder's ".owner" file
// names the office's process and when it started (this program's, until
// the office runs), so that a folder whose office has gone, killed or ended
// while no program of ours looked, is removed at the next start.
static const QString kOfficeFolderPrefix = QStringLiteral("tovu-office-");

std::map<pid_t, QString> &officeFolders() { return officesState().folders; }

void writeOwner(const QString &folder, qint64 pid) {
  QSaveFile f(folder + QStringLiteral("/.owner"));
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QByteArray::number(pid) + ':' + processStartTime(pid));
    f.commit();
  }
}

// Whether the process an owner file names still runs: the same process (its
// id not used again by another) or one of its process group.
static bool ownerRuns(const QString &folder) {
  QFile f(folder + QStringLiteral("/.owner"));
  if (!f.open(QIODevice::ReadOnly))
    return QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) < 60; // being made
  const QList<QByteArray> fields = f.readAll().trimmed().split(':');
  bool ok = false;
  const pid_t pid = fields.value(0).toInt(&ok);
  if (!ok || pid <= 0)
    return false;
  const QByteArray started = processStartTime(pid);
  return (!started.isEmpty() && started == fields.value(1)) || (pid > 1 && ::kill(-pid, 0) == 0);
}

QString makeOfficeFolder(const OfficeOptions &options, const QString &profile) {
  QTemporaryDir dir(temporaryFolder(options, profile) + QLatin1Char('/') + kOfficeFolderPrefix +
                    QStringLiteral("XXXXXX"));
  if (!dir.isValid())
    throw Error(QStringLiteral("Could not make a temporary folder for the office: %1").arg(dir.errorString()));
  dir.setAutoRemove(false);
  writeOwner(dir.path(), ::getpid());
  return dir.path();
}

// ---------------------------------------------------------------- no office outlives the programs using it

// Each office started here is watched by a small process of its own, a
// shell in a session of its own (nothing sent to this program's terminal
// reaches it), that reads the named pipe ".watch" in the office's temporary
// folder. Every program of ours that uses the office holds that pipe open
// for writing from its first use of the office to its own end, however it
// ends (the system closes it for a program that was killed). Once none
// holds it, the office is ended, all of it, and its folder removed. A
// program that says "keep" (the office shows the user a window: it is the
// user's now) leaves the office to end when the user closes it, and its
// folder goes then; one that says "ended" has ended the office itself.
static const char kWatchScript[] = R"(trap '' HUP INT TERM
folder=$1 group=$2 started=$3
# Whether the group is still the office's: its first process is the one
# started then (still running, or ended and not yet collected); a number
# given since to another process is not.
office() {
  stat=$(cat "/proc/$group/stat" 2>/dev/null) || return 1
  set -- ${stat##*) }
  state=$1
  [ "${20}" = "$started" ]
}
running() { office && [ "$state" != Z ] && kill -s 0 -- "-$group" 2>/dev/null; }
keep=
while IFS= read -r said; do
  case $said in ended) exit 0 ;; keep) keep=1 ;; esac
done
if [ -n "$keep" ]; then
  while running; do sleep 1; done
else
  office && kill -s TERM -- "-$group" 2>/dev/null
  n=0
  while running && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  office && kill -s KILL -- "-$group" 2>/dev/null
fi
rm -rf -- "$folder"
)";

QString watchPipeOf(const QString &folder) { return folder + QStringLiteral("/.watch"); }

// A child that no one waits for is collected the moment it ends, by a thread
// that waits for it alone: no ended process of this program stays behind.
static void collectWhenEnded(pid_t child) {
  std::thread([child] {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// This program's writing end of each office's watch pipe, by office folder.
static std::map<QString, int> &heldWatches() { return officesState().heldWatches; }

// The offices' folders whose watchers this program told to keep the office
// for the user.
static std::set<QString> &keptWatches() { return officesState().keptWatches; }

bool keptForTheUser(const QString &folder) { return keptWatches().count(folder) > 0; }

// Holds the watch pipe of the office working in `folder` for the rest of
// this program's life (a pipe that no one reads any longer is not held).
void holdWatch(const QString &folder) {
  if (folder.isEmpty() || heldWatches().count(folder))
    return;
  const int fd = ::open(QFile::encodeName(watchPipeOf(folder)).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0)
    heldWatches()[folder] = fd;
}

// Tells the watcher of the office in `folder` `word`: "keep" (the pipe is
// held on), "ended" (this program ended and collected the office, and lets
// go of the pipe), or nothing (it lets go of the pipe alone).
void tellWatch(const QString &folder, const char *word) {
  auto it = heldWatches().find(folder);
  if (it == heldWatches().end())
    return;
  const QByteArray line = QByteArray(word) + '\n';
  if (line != "\n")
    (void)!::write(it->second, line.constData(), size_t(line.size()));
  if (line == "keep\n")
    keptWatches().insert(folder);
  if (line != "keep\n") {
    ::close(it->second);
    heldWatches().erase(it);
  }
}

// Starts the watcher of the office `group` (whose first process started at
// `startTime`) working in `folder`, and holds its pipe. Returns the
// watcher's process, or 0 when none could be started: the office is then
// ended by this program alone. The watcher is collected as soon as it ends.
pid_t startWatch(pid_t group, const QByteArray &startTime, const QString &folder) {
  const QByteArray fifo = QFile::encodeName(watchPipeOf(folder));
  if (::mkfifo(fifo.constData(), 0600) != 0)
    return 0;
  // The reading end is opened first, so that neither open waits for the
  // other side; the watcher takes it as its input.
  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reader < 0)
    return 0;
  holdWatch(folder);
  ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  const QByteArray folderArg = QFile::encodeName(folder), groupArg = QByteArray::number(group);
  const char *argv[] = {"/bin/sh", "-c", kWatchScript, "tovu-office-watch", folderArg.constData(),
                        groupArg.constData(), startTime.constData(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reader, 0);
  for (int fd : {1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t watcher = 0;
  const int rc = ::posix_spawn(&watcher, argv[0], &actions, &attr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(reader);
  if (rc != 0) {
    tellWatch(folder, "ended");
    return 0;
  }
  collectWhenEnded(watcher);
  return watcher;
}

void letGoOfWatch(const QString &folder) { tellWatch(folder, ""); }

// The temporary folder of the office whose process `pid` runs: the TMPDIR
// it was started with, when that is one of our offices' folders.
QString officeFolderOf(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
  if (pid <= 0 || !f.open(QIODevice::ReadOnly))
    return QString();
  for (const QByteArray &entry : f.readAll().split('\0'))
    if (entry.startsWith("TMPDIR=")) {
      const QString folder = QFile::decodeName(entry.mid(7));
      return QFileInfo(folder).fileName().startsWith(kOfficeFolderPrefix) ? folder : QString();
    }
  return QString();
}

void removeOfficeFolder(pid_t pid) {
  auto it = officeFolders().find(pid);
  if (it == officeFolders().end())
    return;
  tellWatch(it->second, "ended");
  QDir(it->second).removeRecursively();
  officeFolders().erase(it);
}

QString fullTemporaryFolder(const OfficeOptions &options, qint64 pid) {
  const auto it = officeFolders().find(static_cast<pid_t>(pid));
  if (it == officeFolders().end())
    return QString();
  const qint64 room = roomIn(options, it->second);
  return room >= 0 && room < kTemporaryRoom ? it->second : QString();
}

// Removes the temporary folders of our offices that have gone.
void sweepOfficeFolders(const QString &profile) {
  std::set<QString> seen;
  for (const QString &base : temporaryFolderCandidates(profile)) {
    if (base.isEmpty() || !seen.insert(QFileInfo(base).canonicalFilePath()).second)
      continue;
    const QDir dir(base);
    for (const QFileInfo &fi : dir.entryInfoList({kOfficeFolderPrefix + QLatin1Char('*')},
                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
      if (fi.ownerId() != ::getuid() || ownerRuns(fi.filePath()))
        continue;
      bool ours = false;
      for (const auto &[pid, folder] : officeFolders())
        ours = ours || folder == fi.filePath();
      if (!ours)
        QDir(fi.filePath()).removeRecursively();
    }
  }
}

FifoHolders holdersOf(const QString &fifo) {
  FifoHolders found;
  const QByteArray wanted = QFile::encodeName(fifo);
  const QString me = QString::number(::getpid());
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!entry.at(0).isDigit())
      continue;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(entry);
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
      char target[4096] = {};
      const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target - 1);
      if (n <= 0 || QByteArray(target, static_cast<int>(n)) != wanted)
        continue;
      QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(entry, fd));
      int mode = -1;
      if (info.open(QIODevice::ReadOnly))
        for (const QByteArray &line : info.readAll().split('\n'))
          if (line.startsWith("flags:"))
            mode = int(line.mid(6).trimmed().toUInt(nullptr, 8) & O_ACCMODE);
      if (mode == O_RDONLY)
        found.read = true;
      else if (mode >= 0 && entry != me)
        found.writtenByOthers = true;
    }
  }
  return found;
}

} // namespace word::detail
