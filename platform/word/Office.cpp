// Sessions with the office: attaching to one of ours on our pipe (waiting for
// one that answers late) or starting one, letting go of it and ending it
// cleanly, and what a call that fails says of an office that has gone.
// The rest is by concern, each in a file of its own:
//   OfficePipe.cpp       who listens on a pipe, one attempt to connect, and
//                        offices that drop every connection
//   OfficeSpawn.cpp      starting office processes and collecting them
//   OfficeProfile.cpp    the office's profile folder
//   OfficeFolders.cpp    each office's temporary folder and its watcher
//   OfficeProcesses.cpp  the system's tables of processes, and the time
//                        limit of each call (the watchdog)
// OfficePrivate.h declares what they share.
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

UserEntry userEntry(uid_t uid) {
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

// What each cause of an office's going costs. An office that stopped
// answering, crashed or lost its connection on a piece of work went by that
// work (a crash may be the office's own: that work is tried once more); one
// found stopped, closed or ended from outside blames no work.
static const OfficeGoneCost kGoneCosts[] = {
    {OfficeGoneCause::StoppedAnswering, "the office stopped answering and was ended",
     "the office stopped answering while %1 it", true, false},
    {OfficeGoneCause::FoundStopped,
     "the office was found stopped from outside (by a signal, a debugger or a frozen control group) and was ended",
     "the office was stopped from outside while %1 it, so it was ended", false, false},
    {OfficeGoneCause::Crashed, "the office has closed", "the office closed while %1 it", true, true},
    {OfficeGoneCause::ConnectionLost, "the connection to the office was lost, so the office was ended",
     "the connection to the office was lost while %1 it", true, false},
    {OfficeGoneCause::Closed, "the office has closed", "the office was ended from outside while %1 it", false, false},
};

const OfficeGoneCost &goneCost(OfficeGoneCause cause) {
  for (const OfficeGoneCost &c : kGoneCosts)
    if (c.cause == cause)
      return c;
  return kGoneCosts[std::size(kGoneCosts) - 1];
}

OfficeGoneCause goneCause(bool stoppedAnswering, bool crashed, bool connectionLost, bool stoppedFromOutside) {
  if (stoppedFromOutside)
    return OfficeGoneCause::FoundStopped;
  if (stoppedAnswering)
    return OfficeGoneCause::StoppedAnswering;
  if (crashed)
    return OfficeGoneCause::Crashed;
  if (connectionLost)
    return OfficeGoneCause::ConnectionLost;
  return OfficeGoneCause::Closed;
}

namespace detail {

// ---------------------------------------------------------------- the offices' state

OfficesState &officesState() {
  static OfficesState *state = new OfficesState; // never destroyed: threads may outlive main()
  return *state;
}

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
    if (!waitGone(listenerPid, 5000)) {
      ::kill(static_cast<pid_t>(listenerPid), SIGKILL);
      waitGone(listenerPid, 10000);
      ended = true;
    }
  }
  if (goneReason.isEmpty())
    goneReason = QString::fromUtf8(
        goneCost(goneCause(stoppedAnswering->load(), crashed, ended, foundStopped->load())).reason);
  connected = false;
  lost = lost || ended;
  return OfficeGone(what + QStringLiteral(": ") + goneReason, stoppedAnswering->load() && !foundStopped->load(),
                    crashed, lost, foundStopped->load());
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
  waitGone(listener, 10000);
  letGoOfWatch(folder);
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
  const auto letGo = qScopeGuard([&] { letGoOfWatch(folder); });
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
