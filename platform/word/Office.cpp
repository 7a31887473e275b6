// Reaching the office: finding and starting soffice on our pipe (waiting for
// one of ours that answers late), its profile, the UNO bridge to it, and
// ending it cleanly. Reading the system's tables of processes and the time
// limits of calls are in OfficeProcesses.cpp; each office's temporary
// folder and its watcher in OfficeFolders.cpp.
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

#ifndef TOVU_OFFICE_PROGRAM_DIR
#define TOVU_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif


namespace word {

Error::Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

QString OfficeOptions::defaultPipeName() { return QStringLiteral("tovu-office-%1").arg(::getuid()); }

// A user's entry in the user database: whether there is one, and its name
// (the id itself when there is none) and home folder.
struct UserEntry {
  bool listed = false;
  QString name, home;
};

static UserEntry userEntry(uid_t uid) {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? size_t(hint) : 16384);
  for (;;) {
    passwd entry{};
    passwd *found = nullptr;
    const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || !found)
      return {false, QStringLiteral("user id %1").arg(uid), QString()};
    return {true, QString::fromLocal8Bit(found->pw_name),
            found->pw_dir ? QFile::decodeName(found->pw_dir) : QString()};
  }
}

QString OfficeOptions::homeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  if (!home.isEmpty())
    return home;
  const QString listed = userEntry(::getuid()).home;
  if (listed.isEmpty())
    throw Error(QStringLiteral("HOME is not set and the user database gives no home folder for user id %1, so "
                               "there is no place for the office's profile: set HOME")
                    .arg(::getuid()));
  return listed;
}

QString OfficeOptions::defaultProfileDir() {
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (!QDir::isAbsolutePath(cache))
    cache = homeFolder() + QStringLiteral("/.cache");
  return QDir::cleanPath(cache + QStringLiteral("/tovu/office-profile"));
}

QString OfficeOptions::profileFolder() const { return profileDir.isEmpty() ? defaultProfileDir() : profileDir; }

static bool isExecutable(const QString &path) {
  QFileInfo fi(path);
  return fi.isFile() && fi.isExecutable();
}

QString OfficeOptions::findProgram(const QString &program) {
  if (!program.isEmpty())
    return isExecutable(program) ? QFileInfo(program).absoluteFilePath() : QString();
  const QString beside = QStringLiteral(TOVU_OFFICE_PROGRAM_DIR "/soffice");
  if (isExecutable(beside))
    return beside;
  for (const char *name : {"soffice", "libreoffice"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty())
      return found;
  }
  return QString();
}

namespace detail {

// ---------------------------------------------------------------- helpers

rtl::OUString fileUrl(const QString &path) {
  rtl::OUString url;
  const QString abs = QFileInfo(path).absoluteFilePath();
  if (osl::FileBase::getFileURLFromSystemPath(ou(abs), url) != osl::FileBase::E_None)
    throw Error(QStringLiteral("\"%1\" is not a usable file name").arg(path));
  return url;
}

QString localPath(const rtl::OUString &url) {
  if (url.isEmpty())
    return QString();
  rtl::OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None)
    return QString();
  return qs(path);
}

beans::PropertyValue prop(const char *name, const uno::Any &value) {
  beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

uno::Sequence<beans::PropertyValue> props(std::initializer_list<beans::PropertyValue> list) {
  uno::Sequence<beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
  sal_Int32 i = 0;
  for (const auto &p : list)
    seq.getArray()[i++] = p;
  return seq;
}

uno::Sequence<uno::Any> propertyValues(const Reference<beans::XMultiPropertySet> &object,
                                        const uno::Sequence<rtl::OUString> &names) {
  try {
    return object->getPropertyValues(names);
  } catch (const lang::DisposedException &) {
    throw;
  } catch (const uno::Exception &) {
  }
  const Reference<beans::XPropertySet> one(object, UNO_QUERY_THROW);
  const Reference<beans::XPropertySetInfo> info = one->getPropertySetInfo();
  uno::Sequence<uno::Any> values(names.getLength());
  for (sal_Int32 i = 0; i < names.getLength(); ++i)
    if (info->hasPropertyByName(names[i]))
      values.getArray()[i] = one->getPropertyValue(names[i]);
  return values;
}

// Whether the office answers a call on the connection.
static bool officeAnswers(Session &s) {
  if (!s.desktop.is())
    return false;
  try {
    s.desktop->getFrames(); // a round trip
    return true;
  } catch (const uno::Exception &) {
    return false;
  }
}

void guarded(Session *s, const QString &what, const std::function<void()> &f) {
  if (s && !s->connected && !s->goneReason.isEmpty())
    throw s->gone(what);
  if (s)
    ++s->calls;
  CallLimit limit(s);
  try {
    f();
  } catch (const Error &) {
    throw;
  } catch (const lang::DisposedException &e) {
    // Its text is the connection's own ("Binary URP bridge disposed during
    // call at ..."): it tells the user nothing. Any other comes from an
    // object of the office that is gone while the office answers on (a text
    // made anew, a document closed meanwhile): that fails this call alone,
    // and the office is not to be ended for it.
    if (s && !qs(e.Message).contains(QLatin1String("URP bridge")) && !s->stoppedAnswering->load() &&
        !processGone(s->listenerPid) && officeAnswers(*s))
      throw Error(what + QStringLiteral(": what it worked on is no longer there in the office"));
    if (s)
      throw s->gone(what, true);
    throw Error(what + QStringLiteral(": the office can no longer be reached"));
  } catch (const uno::Exception &e) {
    QString detail = qs(e.Message).trimmed();
    // The office's messages end with the source position they came from.
    const int at = detail.indexOf(QStringLiteral(" at ./"));
    if (at > 0)
      detail.truncate(at);
    // An office that has gone failed the call for that alone: what the
    // connection said of it is its own (a bridge disposed during a call), no
    // cause for the user.
    if (s && (s->stoppedAnswering->load() || processGone(s->listenerPid)))
      throw s->gone(what);
    throw Error(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
  }
}

static int waitExit(pid_t pid, int timeoutMs);
static std::map<QString, pid_t> &startedOffices();

OfficeGone Session::gone(const QString &what, bool connectionLost) {
  bool ended = false; // ended here, its connection lost while it ran on
  if (goneReason.isEmpty() && pid > 0) {
    // An office this program started and that has gone is collected (one
    // ended for not answering, or one that crashed, may take a moment to
    // go), and how it ended is kept: the starter ends with 134 when the
    // office aborted or faulted, and a signal of that kind ends it alike.
    const int status = waitExit(static_cast<pid_t>(pid), stoppedAnswering->load() ? 10000 : 5000);
    if (status != -1) {
      startedOffices().erase(pipe);
      const bool faulted = WIFSIGNALED(status) && (WTERMSIG(status) == SIGABRT || WTERMSIG(status) == SIGSEGV ||
                                                   WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGILL ||
                                                   WTERMSIG(status) == SIGFPE);
      crashed = !stoppedAnswering->load() && (faulted || (WIFEXITED(status) && WEXITSTATUS(status) == 134));
    } else if (connectionLost && !stoppedAnswering->load()) {
      // The connection went, the office runs on, hidden, with whatever it
      // was given: it is ended, all of it.
      ::kill(-static_cast<pid_t>(pid), SIGKILL);
      waitExit(static_cast<pid_t>(pid), 10000);
      startedOffices().erase(pipe);
      ended = true;
    }
  } else if (goneReason.isEmpty() && connectionLost && listenerPid > 0 && !stoppedAnswering->load()) {
    // An office of ours that an earlier run started: given a moment to go on
    // its own, else ended.
    QElapsedTimer waited;
    waited.start();
    while (!processGone(listenerPid) && waited.elapsed() < 5000)
      QThread::msleep(20);
    if (!processGone(listenerPid)) {
      ::kill(static_cast<pid_t>(listenerPid), SIGKILL);
      while (!processGone(listenerPid) && waited.elapsed() < 15000)
        QThread::msleep(20);
      ended = true;
    }
  }
  if (goneReason.isEmpty()) {
    if (foundStopped->load())
      goneReason = QStringLiteral("the office was found stopped from outside (by a signal, a debugger or a frozen "
                                  "control group) and was ended");
    else if (stoppedAnswering->load())
      goneReason = QStringLiteral("the office stopped answering and was ended");
    else if (ended)
      goneReason = QStringLiteral("the connection to the office was lost, so the office was ended");
    else
      goneReason = QStringLiteral("the office has closed");
  }
  connected = false;
  lost = lost || ended;
  return OfficeGone(what + QStringLiteral(": ") + goneReason, stoppedAnswering->load() && !foundStopped->load(),
                    crashed, lost, foundStopped->load());
}

// ---------------------------------------------------------------- the local UNO side

static QString programDir(const OfficeOptions &options) {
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
static Reference<uno::XComponentContext> localContext(const OfficeOptions &options) {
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

struct Connection {
  Reference<connection::XConnection> connection;
  Reference<lang::XComponent> bridge;
  Reference<uno::XComponentContext> context;
  Reference<frame::XDesktop2> desktop;
};

// ---------------------------------------------------------------- our pipe

// Whether the user database knows the user this program runs as. An id
// with no entry (a container started with a numeric user, a directory
// service that is down) is a user all the same.
static bool userListed() { return userEntry(::getuid()).listed; }

// The socket file behind a pipe name, where the office's runtime makes it
// (and where this program's runtime looks when it connects): named for the
// user id and the pipe, or for the pipe alone when the user database has no
// entry for the user.
static QString pipePath(const QString &pipe) {
  const char *dir = ::access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
  if (!userListed())
    return QStringLiteral("%1/OSL_PIPE_%2").arg(QLatin1String(dir), pipe);
  return QStringLiteral("%1/OSL_PIPE_%2_%3").arg(QLatin1String(dir)).arg(::getuid()).arg(pipe);
}

struct Listener {
  enum Kind {
    Nobody,  // nothing listens there (no file, or a stale one of ours)
    Ours,    // a socket of our own user, listened on by a process of ours
    Foreign, // another user's file or listener: never connected to
  } kind = Nobody;
  pid_t pid = 0; // the listening process, when ours
};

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
static pid_t holderOf(const std::set<quint64> &inodes) {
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
static Listener probe(const QString &pipe) {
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
static bool isOffice(pid_t pid) {
  const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
  const QString name = QFileInfo(exe).fileName();
  return name.startsWith(QStringLiteral("soffice")) || name == QStringLiteral("oosplash");
}

// The process group of an office listener, when the whole group is the
// office's (it was started in a session of its own).
static pid_t officeGroup(pid_t listener) {
  const pid_t group = listener > 0 ? ::getpgid(listener) : -1;
  return group > 0 && group != ::getpgrp() && isOffice(group) ? group : 0;
}

// The pipe name kept in a profile for an office that could not use the
// usual name.
static QString rememberedPipeFile(const QString &profile) { return profile + QStringLiteral("/tovu-pipe-name"); }

static QString rememberedPipe(const QString &profile) {
  QFile f(rememberedPipeFile(profile));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

enum class Reached {
  Yes,
  NotListening,
  NoAnswer, // it did not answer within the limit, and was ended
  FoundStopped, // it was found stopped from outside, and was ended
  Dropped,  // it took the connection and dropped it at once
};

// One attempt to reach the office on `pipe`, within the connect limit.
static Reached tryConnect(const OfficeOptions &options, const QString &pipe, Connection &out, pid_t listener = 0) {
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

// Counts the connections an office of ours took and dropped at once, one
// after the other. An office that is starting either does not take a
// connection yet or holds it until it can answer, and one that is ending
// goes within moments; either is at work meanwhile, however slowly a busy
// machine lets it. An office that still drops them after a few tries over
// three seconds in which it did nothing else, and does not end within a few
// seconds more, does so for good and is not waited for; one at work is
// waited for up to the call limit.
class Drops {
public:
  // How long an office found dropping connections is given to end.
  static constexpr int kEndingGraceMs = 10000;
  explicit Drops(int limitMs) : limitMs_(limitMs) {}
  // Notes how an attempt went; true once the office has dropped enough
  // connections in a row to be said to drop them all.
  bool note(Reached reached, pid_t listener) {
    if (reached != Reached::Dropped || listener != listener_) {
      count_ = reached == Reached::Dropped ? 1 : 0;
      listener_ = listener;
      cpuMark_ = cpuOf(listener);
      since_.start();
      idleSince_.start();
      return false;
    }
    // Taking and dropping a connection costs an office next to nothing: a
    // tenth of a second of work since the count began is an office starting
    // or ending, not one that is stuck, and the count begins again.
    const long ticks = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    if (const quint64 cpu = cpuOf(listener); cpu - cpuMark_ > quint64(ticks / 10)) {
      cpuMark_ = cpu;
      count_ = 0;
      idleSince_.start();
    }
    if ((++count_ < 5 || idleSince_.elapsed() < 3000) && since_.elapsed() < limitMs_)
      return false;
    // One that is being ended (by its watcher, say, once the last program
    // using it has gone) is idle too: it goes within a few seconds, and the
    // office is then started afresh.
    QElapsedTimer ending;
    ending.start();
    while (ending.elapsed() < kEndingGraceMs) {
      if (processGone(listener)) {
        listener_ = -1;
        return false;
      }
      QThread::msleep(50);
    }
    return true;
  }
  Error error(const QString &pipe) const {
    return Error(QStringLiteral("The office on the pipe %1 (process %2) takes each connection and drops it at once, "
                                "so it cannot be used: end that office (or wait until it has ended) and try again")
                     .arg(pipe)
                     .arg(listener_));
  }

private:
  static quint64 cpuOf(pid_t pid) {
    const auto stat = files::processStat(pid);
    return stat ? stat->cpu : 0;
  }
  int limitMs_;
  int count_ = 0;
  pid_t listener_ = -1;
  quint64 cpuMark_ = 0;
  QElapsedTimer since_, idleSince_;
};

// ---------------------------------------------------------------- office processes

// Offices started by this program, by pipe, so that a later attach knows the
// process and an ended one is reaped.
static std::map<QString, pid_t> &startedOffices() {
  static std::map<QString, pid_t> offices;
  return offices;
}

// Offices started here that a connection of this program holds, by process:
// how each of those ends is looked at by that connection.
static std::map<pid_t, int> &heldOffices() {
  static std::map<pid_t, int> held;
  return held;
}

// The office processes, by profile URL, that this program has ended and
// that may still be on their way out: an attach does not take one of them
// for an office starting.
static std::map<QString, std::set<qint64>> &endingOffices() {
  static std::map<QString, std::set<qint64>> ending;
  return ending;
}

// Collects the offices started here that have ended, and removes the
// temporary folder of each. With `evenHeld` false, offices that a connection
// of this program holds are left to that connection, which looks at how they
// ended. True when one that was looked at still runs.
static bool reapEnded(bool evenHeld = true) {
  bool running = false;
  auto &offices = startedOffices();
  for (auto it = offices.begin(); it != offices.end();) {
    if (!evenHeld && heldOffices().count(it->second)) {
      ++it;
      continue;
    }
    int status = 0;
    const pid_t r = ::waitpid(it->second, &status, WNOHANG);
    if (r == it->second || (r < 0 && errno == ECHILD)) {
      removeOfficeFolder(it->second);
      it = offices.erase(it);
    } else {
      running = true;
      ++it;
    }
  }
  return running;
}

// An office started here and let go of (a manual left open for viewing)
// ends when the user closes its last window: it is collected then, while
// the program runs on, so that no ended process stays behind it.
static void reapReleasedLater() {
  static bool scheduled = false;
  if (scheduled || !QCoreApplication::instance())
    return;
  scheduled = true;
  QTimer::singleShot(1000, QCoreApplication::instance(), [] {
    scheduled = false;
    if (reapEnded(false))
      reapReleasedLater();
  });
}

static bool haveDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

static bool headlessFor(const OfficeOptions &options) {
  switch (options.display) {
  case OfficeOptions::Display::Automatic: return !haveDisplay();
  case OfficeOptions::Display::Headless: return true;
  case OfficeOptions::Display::Invisible: return false;
  }
  return true;
}

// The codeset of a locale, or empty when the system has no such locale.
static QByteArray codesetOf(const QByteArray &locale) {
  const locale_t l = ::newlocale(LC_CTYPE_MASK, locale.constData(), locale_t(nullptr));
  if (!l)
    return {};
  const QByteArray codeset = ::nl_langinfo_l(CODESET, l);
  ::freelocale(l);
  return codeset;
}

static bool isUtf8(const QByteArray &codeset) {
  return codeset.toLower().replace('-', QByteArray()) == "utf8";
}

// The office's environment: this program's own, with a UTF-8 locale for the
// office's characters whatever the user's. The office turns file names into
// bytes by its locale, and an account reached by su, ssh or cron often has
// none (the POSIX locale), under which a name in another script is written
// wrongly or not at all. The user's language stays: its UTF-8 form where the
// system has one, else C.UTF-8.
static std::vector<QByteArray> officeEnvironment(const QString &tempFolder) {
  std::vector<QByteArray> env;
  for (char **e = environ; *e; ++e)
    env.emplace_back(*e);
  // A home folder and a temporary folder it can write: without them the
  // office fails later with messages that name neither.
  const auto set = [&](const QByteArray &name, const QByteArray &value) {
    std::erase_if(env, [&](const QByteArray &e) { return e.startsWith(name + '='); });
    env.push_back(name + '=' + value);
  };
  if (qEnvironmentVariableIsEmpty("HOME"))
    set("HOME", QFile::encodeName(OfficeOptions::homeFolder()));
  set("TMPDIR", QFile::encodeName(tempFolder));
  const QByteArray all = qgetenv("LC_ALL");
  QByteArray ctype = all;
  if (ctype.isEmpty())
    ctype = qgetenv("LC_CTYPE");
  if (ctype.isEmpty())
    ctype = qgetenv("LANG");
  if (ctype.isEmpty())
    ctype = "C";
  if (isUtf8(codesetOf(ctype)))
    return env;
  QByteArray language = ctype;
  for (char cut : {'@', '.'})
    if (const qsizetype at = language.indexOf(cut); at >= 0)
      language.truncate(at);
  QList<QByteArray> candidates;
  if (!language.isEmpty() && language != "C" && language != "POSIX")
    candidates << language + ".UTF-8";
  candidates << "C.UTF-8" << "en_US.UTF-8";
  for (const QByteArray &candidate : candidates) {
    if (!isUtf8(codesetOf(candidate)))
      continue;
    // LC_ALL, when set, decides every category; else LC_CTYPE decides the
    // characters alone.
    set(all.isEmpty() ? "LC_CTYPE" : "LC_ALL", candidate);
    break;
  }
  return env;
}

// Starts the office program in a session of its own: it outlives this
// program (a manual left open for viewing) and takes no signals meant for
// this program's terminal. With an empty `pipe` it listens nowhere.
static pid_t spawnProgram(const OfficeOptions &options, const QString &profile, const QString &pipe,
                          bool terminateAfterInit, const QString &tempFolder) {
  const QString program = OfficeOptions::findProgram(options.program);
  if (program.isEmpty())
    throw Error(options.program.isEmpty()
                    ? QStringLiteral("The office program (soffice) is not installed")
                    : QStringLiteral("The office program %1 was not found").arg(options.program));
  QList<QByteArray> args = {
      QFile::encodeName(program),
      headlessFor(options) ? QByteArray("--headless") : QByteArray("--invisible"),
      "--norestore",
      "--nologo",
      "--nodefault",
      "-env:UserInstallation=" + qs(fileUrl(profile)).toUtf8(),
  };
  if (!pipe.isEmpty())
    args << "--accept=pipe,name=" + pipe.toUtf8() + ";urp;";
  if (terminateAfterInit)
    args << "--terminate_after_init";
  std::vector<char *> argv;
  for (const QByteArray &a : args)
    argv.push_back(const_cast<char *>(a.constData()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  // It gets nothing else of this program's: a descriptor inherited without
  // close-on-exec (the end of a pipe another program waits on) stays here.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  const std::vector<QByteArray> env = officeEnvironment(tempFolder);
  std::vector<char *> envp;
  for (const QByteArray &e : env)
    envp.push_back(const_cast<char *>(e.constData()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    throw Error(QStringLiteral("Could not start the office program %1: %2")
                    .arg(program, QString::fromLocal8Bit(std::strerror(rc))));
  return pid;
}

static int waitExit(pid_t pid, int timeoutMs);
static void stopProcess(pid_t pid);

// How long something has been found stopped, look after look: 0 until it is,
// and again once it is no longer.
class StoppedFor {
public:
  qint64 note(bool stoppedNow) {
    if (!stoppedNow) {
      since_.invalidate();
      return 0;
    }
    if (!since_.isValid())
      since_.start();
    return std::max<qint64>(since_.elapsed(), 1);
  }

private:
  QElapsedTimer since_;
};

// Ends an office (the group `pid`) found stopped from outside while it
// started, and says so: a stopped office is seen as stopped while it starts
// as while it works, not waited for until its start limit.
[[noreturn]] static void endStoppedStart(pid_t pid) {
  ::kill(-pid, SIGKILL);
  waitExit(pid, 10000);
  throw OfficeGone(QStringLiteral("The office was found stopped from outside while it started (by a signal, a "
                                  "debugger or a frozen control group), so it was ended"),
                   false, false, false, true);
}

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

static void prepareProfile(const OfficeOptions &options, const QString &profile) {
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
static QString profileProblem(const QString &profile) {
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

static pid_t spawnOffice(const OfficeOptions &options, const QString &pipe) {
  const QString profile = options.profileFolder();
  if (const QString why = profileProblem(profile); !why.isEmpty())
    throw Error(QStringLiteral("The office cannot use its profile folder: %1").arg(why));
  prepareProfile(options, profile);
  const QString folder = makeOfficeFolder(options, profile);
  pid_t pid = 0;
  try {
    pid = spawnProgram(options, profile, pipe, false, folder);
  } catch (const Error &) {
    QDir(folder).removeRecursively();
    throw;
  }
  writeOwner(folder, pid);
  officeFolders()[pid] = folder;
  startWatch(pid, processStartTime(pid), folder);
  return pid;
}

// Waits up to `timeoutMs` for `pid` to exit; returns its wait status, or -1
// when it is still running.
static int waitExit(pid_t pid, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0)
      removeOfficeFolder(pid);
    if (r == pid)
      return status;
    if (r < 0)
      return 0; // already collected elsewhere
    if (timer.elapsed() > timeoutMs)
      return -1;
    QThread::msleep(20);
  }
}

static void stopProcess(pid_t pid) {
  ::kill(-pid, SIGTERM);
  if (waitExit(pid, 5000) == -1) {
    ::kill(-pid, SIGKILL);
    waitExit(pid, 5000);
  }
}

// An office that ended before it could be reached.
struct EndedEarly : Error {
  EndedEarly(const QString &message, bool cleanExit) : Error(message), cleanExit(cleanExit) {}
  bool cleanExit; // ended with exit status 0
};

// Starts an office on `pipe` and connects to it. Returns its process, or 0
// when another office with the same profile took the start over (and now
// listens there).
static pid_t startAndConnect(const OfficeOptions &options, const QString &pipe, Connection &c) {
  const pid_t pid = spawnOffice(options, pipe);
  QElapsedTimer timer;
  timer.start();
  pid_t listener = 0;
  Drops drops(options.callTimeoutMs);
  auto reach = [&] {
    const Listener l = probe(pipe);
    if (l.kind == Listener::Foreign) {
      stopProcess(pid);
      throw Error(QStringLiteral("The pipe %1 was taken by another user while the office started").arg(pipe));
    }
    if (l.kind != Listener::Ours)
      return false;
    const Reached reached = tryConnect(options, pipe, c, l.pid);
    if (drops.note(reached, l.pid)) {
      stopProcess(pid);
      throw drops.error(pipe);
    }
    switch (reached) {
    case Reached::Yes: listener = l.pid; return true;
    case Reached::NotListening:
    case Reached::Dropped: return false;
    case Reached::FoundStopped: endStoppedStart(pid);
    case Reached::NoAnswer:
      stopProcess(pid);
      throw Error(QStringLiteral("The office started on the pipe %1 did not answer within %2 seconds and was ended")
                      .arg(pipe)
                      .arg(options.callTimeoutMs / 1000));
    }
    return false;
  };
  // Our office runs in a session of its own, so what listens belongs to it
  // exactly when it is in that process group. An office already running with
  // the same profile may answer instead: the one started here then hands its
  // start over and ends, and the office reached was not started here.
  auto startedIt = [&] {
    const pid_t group = listener > 0 ? ::getpgid(listener) : -1;
    return group < 0 || group == pid;
  };
  StoppedFor stopped;
  for (;;) {
    if (reach())
      return startedIt() ? pid : 0;
    if (stopped.note(groupStopped(pid)) >= options.stoppedLimitMs)
      endStoppedStart(pid);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      removeOfficeFolder(pid);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && reach())
        return 0;
      throw EndedEarly(QStringLiteral("The office ended before it could be reached (%1)")
                           .arg(WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                                                  : QStringLiteral("signal %1").arg(WTERMSIG(status))),
                       WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    if (timer.elapsed() > options.startTimeoutMs) {
      stopProcess(pid);
      throw Error(QStringLiteral("The office did not answer on the pipe %1 within %2 seconds")
                      .arg(pipe)
                      .arg(options.startTimeoutMs / 1000));
    }
    QThread::msleep(100);
  }
}

// Ends an office of ours (on the profile `profileUrl`, listening on `pipe`)
// that takes each connection and drops it, when that costs no one anything:
// its watcher still reads its watch pipe (no one kept it for the user, to
// whom it shows nothing then) and no other running program holds that pipe.
// True once it has gone.
static bool endUnusedOffice(pid_t listener, const QString &profileUrl, const QString &pipe) {
  if (listener <= 0 || !isOffice(listener) || !officesOn(profileUrl).count(listener))
    return false;
  const QString folder = officeFolderOf(listener);
  if (folder.isEmpty() || keptForTheUser(folder))
    return false;
  const FifoHolders holders = holdersOf(watchPipeOf(folder));
  if (!holders.read || holders.writtenByOthers)
    return false;
  const pid_t group = officeGroup(listener);
  ::kill(group > 0 ? -group : listener, SIGKILL);
  if (auto started = startedOffices().find(pipe); started != startedOffices().end()) {
    waitExit(started->second, 10000);
    startedOffices().erase(started);
  }
  QElapsedTimer t;
  t.start();
  while (!processGone(listener) && t.elapsed() < 10000)
    QThread::msleep(20);
  tellWatch(folder, "");
  return processGone(listener);
}

// A pipe name made at random, for an office whose usual name is taken.
static QString privatePipeName(const QString &base) {
  const quint64 a = QRandomGenerator::system()->generate64();
  return QStringLiteral("%1-%2").arg(base).arg(a, 16, 16, QLatin1Char('0'));
}

std::shared_ptr<Session> openSession(const OfficeOptions &options, bool mayStart) {
  reapEnded();
  auto s = std::make_shared<Session>();
  s->options = options;
  s->pipe = options.pipeName.isEmpty() ? OfficeOptions::defaultPipeName() : options.pipeName;
  const QString profile = options.profileFolder();
  sweepOfficeFolders(profile);

  // A pipe file another user made first is never connected to: our office
  // listens on a name of its own, kept in its profile for the next attach.
  Listener l = probe(s->pipe);
  bool remember = false;
  if (l.kind == Listener::Foreign) {
    const QString kept = rememberedPipe(profile);
    const Listener k = kept.startsWith(s->pipe + QLatin1Char('-')) ? probe(kept) : Listener{Listener::Foreign};
    if (k.kind != Listener::Foreign) {
      s->pipe = kept;
      l = k;
    } else {
      if (!mayStart)
        throw Error(QStringLiteral("The pipe %1 belongs to another user: no office of ours listens there").arg(s->pipe));
      s->pipe = privatePipeName(s->pipe);
      l = {};
      remember = true;
    }
  }

  Connection c;
  Reached reached = Reached::NotListening;
  // An office of ours that does not answer at once is waited for within the
  // call limit, never taken for none (and a second office started on its
  // profile): one that is busy, or still starting, whose pipe is not open
  // yet or open before the office can serve.
  const QString profileUrl = qs(fileUrl(profile));
  QElapsedTimer waited;
  waited.start();
  Drops drops(options.callTimeoutMs);
  for (;;) {
    if (l.kind == Listener::Ours) {
      const bool officeListens = l.pid > 0 && isOffice(l.pid);
      const pid_t group = officeGroup(l.pid);
      reached = tryConnect(options, s->pipe, c, l.pid);
      if (drops.note(reached, l.pid)) {
        // One that costs no one anything to end is ended, and another
        // started in its place.
        if (!mayStart || !endUnusedOffice(l.pid, profileUrl, s->pipe))
          throw drops.error(s->pipe);
        drops = Drops(options.callTimeoutMs);
        reached = Reached::NotListening;
        l = probe(s->pipe);
        continue;
      }
      if (reached == Reached::FoundStopped)
        reached = Reached::NoAnswer; // ended all the same: it is waited for to go
      if (reached == Reached::NoAnswer) {
        if (officeListens) {
          // Ended for not answering: wait until it has gone.
          QElapsedTimer t;
          t.start();
          while (t.elapsed() < 10000) {
            reapEnded();
            if (processGone(l.pid) && (group <= 0 || processGone(group)) && !startedOffices().count(s->pipe))
              break;
            QThread::msleep(20);
          }
        } else if (mayStart) {
          // Something of ours that is not the office sits on the pipe.
          s->pipe = privatePipeName(s->pipe);
          remember = true;
        }
      }
      if (reached == Reached::Yes || reached == Reached::NoAnswer)
        break;
    }
    // An office on our profile that listens nowhere is one starting, unless
    // it is one this program has just ended, still on its way out.
    bool startingOnProfile = false;
    if (l.kind == Listener::Nobody) {
      const std::set<qint64> running = officesOn(profileUrl);
      std::set<qint64> &ending = endingOffices()[profileUrl];
      std::erase_if(ending, [&](qint64 pid) { return !running.count(pid); });
      startingOnProfile = std::any_of(running.begin(), running.end(), [&](qint64 pid) { return !ending.count(pid); });
    }
    const bool officeComing = (l.kind == Listener::Ours && (l.pid <= 0 || isOffice(l.pid))) || startingOnProfile;
    if (!officeComing || waited.elapsed() >= options.callTimeoutMs)
      break;
    QThread::msleep(100);
    reapEnded();
    l = probe(s->pipe);
  }
  if (reached == Reached::Yes) {
    s->startedHere = false;
    s->listenerPid = l.pid;
    auto known = startedOffices().find(s->pipe);
    if (known != startedOffices().end())
      s->pid = known->second;
  } else {
    if (!mayStart)
      throw Error(reached == Reached::NoAnswer
                      ? QStringLiteral("The office on the pipe %1 did not answer within %2 seconds and was ended")
                            .arg(s->pipe)
                            .arg(options.callTimeoutMs / 1000)
                      : QStringLiteral("No office is listening on the pipe %1").arg(s->pipe));
    // An office that ends at once with exit status 0, reachable nowhere, is
    // started again: the first start after an office crashed on the same
    // profile can end so.
    auto start = [&](const OfficeOptions &o) {
      for (int attempt = 1;; ++attempt) {
        try {
          return startAndConnect(o, s->pipe, c);
        } catch (const EndedEarly &e) {
          if (!e.cleanExit || attempt == 3)
            throw;
        }
      }
    };
    OfficeOptions startOptions = options;
    pid_t pid = 0;
    try {
      pid = start(startOptions);
    } catch (const EndedEarly &) {
      // A display that is named but cannot be used (a stale DISPLAY) stops
      // an invisible office at once: a headless one still works.
      if (options.display != OfficeOptions::Display::Automatic || !haveDisplay())
        throw;
      startOptions.display = OfficeOptions::Display::Headless;
      pid = start(startOptions);
    }
    if (pid > 0) {
      s->startedHere = true;
      s->pid = pid;
      startedOffices()[s->pipe] = pid;
    }
    s->listenerPid = probe(s->pipe).pid;
    if (remember) {
      QSaveFile f(rememberedPipeFile(profile));
      if (f.open(QIODevice::WriteOnly)) {
        f.write(s->pipe.toUtf8());
        f.commit();
      }
    }
  }
  // The office's folder, whose watch pipe this program holds from now on.
  if (auto known = officeFolders().find(static_cast<pid_t>(s->pid)); s->pid > 0 && known != officeFolders().end())
    s->officeFolder = known->second;
  else
    s->officeFolder = officeFolderOf(s->listenerPid);
  holdWatch(s->officeFolder);
  s->connection = c.connection;
  s->bridge = c.bridge;
  s->context = c.context;
  s->desktop = c.desktop;
  s->connected = true;
  if (s->pid > 0) {
    ++heldOffices()[static_cast<pid_t>(s->pid)];
    s->held = true;
  }
  if (!s->startedHere)
    s->closeLeftovers();
  return s;
}

void Session::outliveThisProgram() {
  // An office without a display shows nobody a window: it is never the
  // user's, and goes with the programs using it.
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(listenerPid > 0 ? listenerPid : pid));
  if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains("--headless"))
    return;
  tellWatch(officeFolder, "keep");
}

void releaseSession(Session &s) {
  if (s.held) {
    s.held = false;
    auto &held = heldOffices();
    if (auto it = held.find(static_cast<pid_t>(s.pid)); it != held.end() && --it->second <= 0)
      held.erase(it);
    reapReleasedLater();
  }
  s.dropReferences();
  s.desktop.clear();
  s.context.clear();
  if (s.bridge.is()) {
    try {
      s.bridge->dispose();
    } catch (const uno::Exception &) {
    }
    s.bridge.clear();
  }
  s.connected = false;
}

void quitSession(Session &s) {
  s.ensureConnected();
  bool terminated = false;
  guarded(&s, QStringLiteral("Could not end the office"), [&] {
    // Close every document without saving, so that nothing can hold the
    // ending up with a question.
    Reference<container::XEnumeration> e = s.desktop->getComponents()->createEnumeration();
    std::vector<Reference<util::XCloseable>> all;
    while (e->hasMoreElements()) {
      Reference<util::XCloseable> c(e->nextElement(), UNO_QUERY);
      if (c.is())
        all.push_back(c);
    }
    for (auto &c : all) {
      try {
        c->close(true);
      } catch (const uno::Exception &) {
      }
    }
    try {
      terminated = s.desktop->terminate();
    } catch (const lang::DisposedException &) {
      terminated = true; // the connection went with the office
    }
  });
  s.markAllClosed();
  const OfficeOptions options = s.options;
  const QString pipe = s.pipe;
  const pid_t pid = static_cast<pid_t>(s.pid);
  releaseSession(s);
  if (!terminated)
    throw Error(QStringLiteral("The office refused to end"));

  if (pid > 0) {
    const int status = waitExit(pid, options.quitTimeoutMs);
    startedOffices().erase(pipe);
    if (status == -1) {
      stopProcess(pid);
      throw Error(QStringLiteral("The office did not end within %1 seconds and was stopped")
                      .arg(options.quitTimeoutMs / 1000));
    }
    if (WIFSIGNALED(status))
      throw Error(QStringLiteral("The office crashed while ending (signal %1)").arg(WTERMSIG(status)));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      throw Error(QStringLiteral("The office ended with exit status %1").arg(WEXITSTATUS(status)));
    return;
  }
  // An office started elsewhere: wait until it no longer answers. Its
  // process may stay a while longer.
  {
    const QString url = qs(fileUrl(options.profileFolder()));
    endingOffices()[url] = officesOn(url);
  }
  const QString folder = s.officeFolder;
  QElapsedTimer timer;
  timer.start();
  Connection c;
  // This program lets go of the office's watch: its watcher removes the
  // office's folder once it has gone.
  const auto letGo = qScopeGuard([&] { tellWatch(folder, ""); });
  while (tryConnect(options, pipe, c) == Reached::Yes) {
    try {
      c.bridge->dispose();
    } catch (const uno::Exception &) {
    }
    if (timer.elapsed() > options.quitTimeoutMs)
      throw Error(QStringLiteral("The office on the pipe %1 did not end").arg(pipe));
    QThread::msleep(100);
  }
}

} // namespace detail
} // namespace word
