// Reaching the office: finding and starting soffice on our pipe, the UNO
// bridge to it, and ending it cleanly.
#include "platform/word/WordPrivate.h"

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

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#ifndef TOVU_OFFICE_PROGRAM_DIR
#define TOVU_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif

using namespace css;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace word {

Error::Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

QString OfficeOptions::defaultPipeName() { return QStringLiteral("tovu-office-%1").arg(::getuid()); }

QString OfficeOptions::defaultProfileDir() {
  QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty())
    cache = QDir::homePath() + QStringLiteral("/.cache");
  return cache + QStringLiteral("/tovu/office-profile");
}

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

void guarded(Session *s, const QString &what, const std::function<void()> &f) {
  try {
    f();
  } catch (const Error &) {
    throw;
  } catch (const lang::DisposedException &e) {
    if (s)
      s->connected = false;
    throw Error(what + QStringLiteral(": the office can no longer be reached (") + qs(e.Message) + ")");
  } catch (const uno::Exception &e) {
    QString detail = qs(e.Message).trimmed();
    // The office's messages end with the source position they came from.
    const int at = detail.indexOf(QStringLiteral(" at ./"));
    if (at > 0)
      detail.truncate(at);
    throw Error(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
  }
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
  Reference<lang::XComponent> bridge;
  Reference<uno::XComponentContext> context;
  Reference<frame::XDesktop2> desktop;
};

// One attempt to reach the office on `pipe`. Returns false when nothing
// listens there (or it is not ready yet).
static bool tryConnect(const OfficeOptions &options, const QString &pipe, Connection &out) {
  Reference<uno::XComponentContext> local = localContext(options);
  Reference<bridge::XBridge> bridge;
  try {
    Reference<connection::XConnection> conn =
        connection::Connector::create(local)->connect(ou(QStringLiteral("pipe,name=") + pipe));
    bridge = bridge::BridgeFactory::create(local)->createBridge(rtl::OUString(), "urp", conn, nullptr);
    Reference<uno::XComponentContext> remote(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY);
    if (!remote.is())
      throw uno::RuntimeException("no component context yet");
    out.desktop = frame::Desktop::create(remote);
    out.context = remote;
    out.bridge.set(bridge, UNO_QUERY);
    return true;
  } catch (const connection::NoConnectException &) {
  } catch (const uno::Exception &) {
  }
  if (bridge.is()) {
    try {
      Reference<lang::XComponent>(bridge, UNO_QUERY_THROW)->dispose();
    } catch (const uno::Exception &) {
    }
  }
  return false;
}

// ---------------------------------------------------------------- office processes

// Offices started by this program, by pipe, so that a later attach knows the
// process and an ended one is reaped.
static std::map<QString, pid_t> &startedOffices() {
  static std::map<QString, pid_t> offices;
  return offices;
}

// Collects offices of ours that have ended on their own.
static void reapEnded() {
  auto &offices = startedOffices();
  for (auto it = offices.begin(); it != offices.end();) {
    int status = 0;
    const pid_t r = ::waitpid(it->second, &status, WNOHANG);
    if (r == it->second || (r < 0 && errno == ECHILD))
      it = offices.erase(it);
    else
      ++it;
  }
}

static bool haveDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

static pid_t spawnOffice(const OfficeOptions &options, const QString &pipe) {
  const QString program = OfficeOptions::findProgram(options.program);
  if (program.isEmpty())
    throw Error(options.program.isEmpty()
                    ? QStringLiteral("The office program (soffice) is not installed")
                    : QStringLiteral("The office program %1 was not found").arg(options.program));
  const QString profile =
      options.profileDir.isEmpty() ? OfficeOptions::defaultProfileDir() : options.profileDir;
  if (!QDir().mkpath(profile))
    throw Error(QStringLiteral("Could not make the office's profile folder %1").arg(profile));

  bool headless = true;
  switch (options.display) {
  case OfficeOptions::Display::Automatic: headless = !haveDisplay(); break;
  case OfficeOptions::Display::Headless: headless = true; break;
  case OfficeOptions::Display::Invisible: headless = false; break;
  }
  const QList<QByteArray> args = {
      QFile::encodeName(program),
      headless ? QByteArray("--headless") : QByteArray("--invisible"),
      "--norestore",
      "--nologo",
      "--nodefault",
      "-env:UserInstallation=" + qs(fileUrl(profile)).toUtf8(),
      "--accept=pipe,name=" + pipe.toUtf8() + ";urp;",
  };
  std::vector<char *> argv;
  for (const QByteArray &a : args)
    argv.push_back(const_cast<char *>(a.constData()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: the office outlives this program (a manual left open
  // for viewing) and takes no signals meant for this program's terminal.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    throw Error(QStringLiteral("Could not start the office program %1: %2")
                    .arg(program, QString::fromLocal8Bit(std::strerror(rc))));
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
  using Error::Error;
};

// Starts an office on `pipe` and connects to it. Returns its process, or 0
// when another office with the same profile took the start over (and now
// listens there).
static pid_t startAndConnect(const OfficeOptions &options, const QString &pipe, Connection &c) {
  const pid_t pid = spawnOffice(options, pipe);
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    if (tryConnect(options, pipe, c))
      return pid;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && tryConnect(options, pipe, c))
        return 0;
      throw EndedEarly(QStringLiteral("The office ended before it could be reached (%1)")
                      .arg(WIFEXITED(status) ? QStringLiteral("exit status %1").arg(WEXITSTATUS(status))
                                             : QStringLiteral("signal %1").arg(WTERMSIG(status))));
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

std::shared_ptr<Session> openSession(const OfficeOptions &options, bool mayStart) {
  reapEnded();
  auto s = std::make_shared<Session>();
  s->options = options;
  s->pipe = options.pipeName.isEmpty() ? OfficeOptions::defaultPipeName() : options.pipeName;

  Connection c;
  if (tryConnect(options, s->pipe, c)) {
    s->startedHere = false;
    auto known = startedOffices().find(s->pipe);
    if (known != startedOffices().end())
      s->pid = known->second;
  } else {
    if (!mayStart)
      throw Error(QStringLiteral("No office is listening on the pipe %1").arg(s->pipe));
    OfficeOptions startOptions = options;
    pid_t pid = 0;
    try {
      pid = startAndConnect(startOptions, s->pipe, c);
    } catch (const EndedEarly &) {
      // A display that is named but cannot be used (a stale DISPLAY) stops
      // an invisible office at once: a headless one still works.
      if (options.display != OfficeOptions::Display::Automatic || !haveDisplay())
        throw;
      startOptions.display = OfficeOptions::Display::Headless;
      pid = startAndConnect(startOptions, s->pipe, c);
    }
    if (pid > 0) {
      s->startedHere = true;
      s->pid = pid;
      startedOffices()[s->pipe] = pid;
    }
  }
  s->bridge = c.bridge;
  s->context = c.context;
  s->desktop = c.desktop;
  s->connected = true;
  return s;
}

void releaseSession(Session &s) {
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
  // An office started elsewhere: wait until it no longer answers.
  QElapsedTimer timer;
  timer.start();
  Connection c;
  while (tryConnect(options, pipe, c)) {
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
