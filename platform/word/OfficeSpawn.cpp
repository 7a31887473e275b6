// Starting office processes (each in a session of its own, with its own
// temporary folder and watcher) and collecting them once they end.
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

// ---------------------------------------------------------------- office processes

// Offices started by this program, by pipe, so that a later attach knows the
// process and an ended one is reaped.
std::map<QString, pid_t> &startedOffices() { return officesState().started; }

// Offices started here that a connection of this program holds, by process:
// how each of those ends is looked at by that connection.
std::map<pid_t, int> &heldOffices() { return officesState().held; }

// The office processes, by profile URL, that this program has ended and
// that may still be on their way out: an attach does not take one of them
// for an office starting.
std::map<QString, std::set<qint64>> &endingOffices() { return officesState().ending; }

// Collects the offices started here that have ended, and removes the
// temporary folder of each. With `evenHeld` false, offices that a connection
// of this program holds are left to that connection, which looks at how they
// ended. True when one that was looked at still runs.
bool reapEnded(bool evenHeld) {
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
void reapReleasedLater() {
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

bool haveDisplay() {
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
pid_t spawnProgram(const OfficeOptions &options, const QString &profile, const QString &pipe,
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


// Ends an office (the group `pid`) found stopped from outside while it
// started, and says so: a stopped office is seen as stopped while it starts
// as while it works, not waited for until its start limit.
[[noreturn]] void endStoppedStart(pid_t pid) {
  ::kill(-pid, SIGKILL);
  waitExit(pid, 10000);
  throw OfficeGone(QStringLiteral("The office was found stopped from outside while it started (by a signal, a "
                                  "debugger or a frozen control group), so it was ended"),
                   false, false, false, true);
}

pid_t spawnOffice(const OfficeOptions &options, const QString &pipe) {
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
int waitExit(pid_t pid, int timeoutMs) {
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

void stopProcess(pid_t pid) {
  ::kill(-pid, SIGTERM);
  if (waitExit(pid, 5000) == -1) {
    ::kill(-pid, SIGKILL);
    waitExit(pid, 5000);
  }
}


} // namespace word::detail
