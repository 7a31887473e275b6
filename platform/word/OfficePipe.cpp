// Reaching an office on our pipe: this program's UNO runtime, who listens
// on a pipe (read from the system's tables, never by connecting), one
// attempt to connect within the call limit.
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

#ifndef TOVU_OFFICE_PROGRAM_DIR
#define TOVU_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif

namespace word::detail {

// ---------------------------------------------------------------- the local UNO side

QString programDir(const OfficeOptions &options) {
  const QString program = OfficeOptions::findProgram(options.program);
  if (!program.isEmpty()) {
    const QString dir = QFileInfo(QFileInfo(program).canonicalFilePath()).absolutePath();
    if (QFileInfo::exists(dir + QStringLiteral("/fundamentalrc")))
      return dir;
  }
  return QStringLiteral(TOVU_OFFICE_PROGRAM_DIR);
}

// The UNO runtime of this process, made once and kept to the end (tearing it
// down while a bridge thread still runs is what makes clients crash at exit).
Reference<uno::XComponentContext> localContext(const OfficeOptions &options) {
  static Reference<uno::XComponentContext> *context = nullptr;
  if (!context) {
    const QString dir = programDir(options);
    if (!QFileInfo::exists(dir + QStringLiteral("/fundamentalrc")))
      throw Error(QStringLiteral("The office's UNO runtime was not found in %1").arg(dir));
    rtl::Bootstrap::set("URE_BOOTSTRAP", ou(QStringLiteral("vnd.sun.star.pathname:") + dir +
                                            QStringLiteral("/fundamentalrc")));
    Reference<uno::XComponentContext> made;
    guarded(nullptr, QStringLiteral("Could not start the UNO runtime"),
            [&] { made = cppu::defaultBootstrap_InitialComponentContext(); });
    // A write to the pipe of an office that has just gone must fail as an
    // error, not end this program.
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      std::signal(SIGPIPE, SIG_IGN);
    context = new Reference<uno::XComponentContext>(made);
  }
  return *context;
}

// ---------------------------------------------------------------- our pipe

// Whether the user database knows the user this program runs as. An id
// with no entry (a container started with a numeric user, a directory
// service that is down) is a user all the same.
static bool userListed() { return userEntry(::getuid()).listed; }

// The socket file behind a pipe name, where the office's runtime makes it
// (and where this program's runtime looks when it connects): named for the
// user id and the pipe, or for the pipe alone when the user database has no
// entry for the user.
QString pipePath(const QString &pipe) {
  const char *dir = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
  if (!userListed())
    return QStringLiteral("%1/OSL_PIPE_%2").arg(QLatin1String(dir), pipe);
  return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(QLatin1String(dir)).arg(::getuid()).arg(pipe);
}

// The listening sockets bound to the file `path`, by inode.
static std::set<quint64> listeningSockets(const QByteArray &path) {
  std::set<quint64> found;
  QFile f(QStringLiteral("/proc/net/unix"));
  if (!f.open(QIODevice::ReadOnly))
    return found;
  // "Num RefCount Protocol Flags Type St Inode Path": a listening socket
  // has the accepting flag (0x10000) among its flags.
  for (const QByteArray &line : f.readAll().split('\n')) {
    if (!line.endsWith(path))
      continue;
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 8 || fields.mid(7).join(' ') != path)
      continue;
    bool ok = false;
    const quint64 flags = fields[3].toULongLong(&ok, 16);
    const quint64 inode = fields[6].toULongLong();
    if (ok && (flags & 0x10000) && inode > 0)
      found.insert(inode);
  }
  return found;
}

// The process of this user that holds one of the sockets `inodes`, offices
// looked at first; 0 when none can be seen.
pid_t holderOf(const std::set<quint64> &inodes) {
  std::set<QByteArray> wanted;
  for (quint64 inode : inodes)
    wanted.insert("socket:[" + QByteArray::number(inode) + "]");
  std::vector<pid_t> offices, others;
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const pid_t pid = static_cast<pid_t>(entry.toInt(&ok));
    struct stat st {};
    if (!ok || ::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &st) != 0 ||
        st.st_uid != ::getuid())
      continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
    (name.startsWith("soffice") || name == "oosplash" ? offices : others).push_back(pid);
  }
  for (const auto *list : {&offices, &others})
    for (pid_t pid : *list) {
      const QByteArray fds = QFile::encodeName(QStringLiteral("/proc/%1/fd").arg(pid));
      for (const QString &fd : QDir(QString::fromLocal8Bit(fds)).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = fds + '/' + QFile::encodeName(fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && wanted.count(QByteArray(target, static_cast<int>(n))))
          return pid;
      }
    }
  return 0;
}

// Looks at a pipe without talking to it: who made its file and who listens.
Listener probe(const QString &pipe) {
  const QByteArray path = QFile::encodeName(pipePath(pipe));
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0)
    return {};
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
    return {Listener::Foreign};
  // Who listens is read from the system's tables, never by connecting: an
  // office takes even a connection that was closed at once, later, when it
  // gets to it, and one of those has been seen to cost a call under way on
  // another connection of the same office.
  const std::set<quint64> listening = listeningSockets(path);
  if (listening.empty())
    return {};
  return {Listener::Ours, holderOf(listening)};
}

// Whether `pid` runs the office program (or the starter that runs it).
bool isOffice(pid_t pid) {
  const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  const QString name = QFileInfo(exe).fileName();
  return name.startsWith(QStringLiteral("soffice")) || name == QStringLiteral("oosplash");
}

// The process group of an office listener, when the whole group is the
// office's (it was started in a session of its own).
pid_t officeGroup(pid_t listener) {
  const pid_t group = listener > 0 ? ::getpgid(listener) : -1;
  return group > 0 && group != ::getpgrp() && isOffice(group) ? group : 0;
}

// The pipe name kept in a profile for an office that could not use the
// usual name.
QString rememberedPipeFile(const QString &profile) { return profile + QStringLiteral("/tovu-pipe-name"); }

QString rememberedPipe(const QString &profile) {
  QFile f(rememberedPipeFile(profile));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// One attempt to reach the office on `pipe`, within the connect limit.
Reached tryConnect(const OfficeOptions &options, const QString &pipe, Connection &out, pid_t listener) {
  Reference<uno::XComponentContext> local = localContext(options);
  Session limits; // carries the limit and the process to watch for this attempt
  limits.options = options;
  limits.listenerPid = listener > 0 && isOffice(listener) ? listener : 0;
  limits.pid = officeGroup(limits.listenerPid); // ended as a whole when it does not answer
  Reference<bridge::XBridge> bridge;
  Reference<connection::XConnection> conn;
  bool dropped = false, noContextYet = false;
  {
    CallLimit limit(&limits);
    try {
      conn = connection::Connector::create(local)->connect(ou(QStringLiteral("pipe,name=") + pipe));
      watchConnection(conn, listener);
      bridge = bridge::BridgeFactory::create(local)->createBridge(rtl::OUString(), "urp", conn, nullptr);
      Reference<uno::XComponentContext> remote(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
      // An office still starting has no context to give yet: asked again on
      // the same connection for a while, rather than left at once, since an
      // office that takes a connection closed at once has been seen to cost
      // a call under way on another connection of its own.
      for (int asked = 1; !remote.is() && asked < 20 && !limits.stoppedAnswering->load(); ++asked) {
        QThread::msleep(100);
        remote.set(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
      }
      if (!remote.is()) {
        noContextYet = true;
        throw uno::RuntimeException("no component context yet");
      }
      out.desktop = frame::Desktop::create(remote);
      out.context = remote;
      out.bridge.set(bridge, UNO_QUERY);
      out.connection = conn;
      return Reached::Yes;
    } catch (const connection::NoConnectException &) {
    } catch (const uno::Exception &) {
      // The connection was made and went before the first answer.
      dropped = conn.is() && !noContextYet;
    }
  }
  if (bridge.is()) {
    try {
      Reference<lang::XComponent>(bridge, UNO_QUERY_THROW)->dispose();
    } catch (const uno::Exception &) {
    }
  }
  out = Connection();
  if (limits.foundStopped->load())
    return Reached::FoundStopped;
  if (limits.stoppedAnswering->load())
    return Reached::NoAnswer;
  return dropped ? Reached::Dropped : Reached::NotListening;
}


} // namespace word::detail
