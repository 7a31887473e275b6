// Processes as the system shows them (/proc), and the time limits of calls
// to the office: one watchdog thread for the whole program that ends an
// office that does not answer, or that is found stopped from outside.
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

// ---------------------------------------------------------------- processes

QByteArray processStartTime(qint64 pid) {
  const auto stat = files::processStat(pid);
  return stat ? QByteArray::number(stat->start) : QByteArray();
}

// Whether an office process on this machine runs on the profile `url` (an
// office started without a profile of its own counts for the usual one).
std::set<qint64> officesOn(const QString &url) {
  std::set<qint64> found;
  const QByteArray wanted = "-env:UserInstallation=" + url.toUtf8();
  QString home;
  try {
    home = OfficeOptions::homeFolder();
  } catch (const Error &) {
  }
  const QString usual = QUrl::fromLocalFile(home + QStringLiteral("/.config/libreoffice/4")).toString();
  for (const OfficeProcess &p : officeProcesses())
    if (p.args.contains(wanted) || (p.profileUrl().isEmpty() && url == usual))
      found.insert(p.pid);
  return found;
}

QByteArray OfficeProcess::profileUrl() const {
  static const QByteArray option = "-env:UserInstallation=";
  for (const QByteArray &a : args)
    if (a.startsWith(option))
      return a.mid(option.size());
  return QByteArray();
}

std::vector<OfficeProcess> officeProcesses() {
  std::vector<OfficeProcess> found;
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (!pid.at(0).isDigit())
      continue;
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
      continue;
    QList<QByteArray> args = f.readAll().split('\0');
    if (args.isEmpty() || !args.first().endsWith("soffice.bin"))
      continue;
    found.push_back({pid.toLongLong(), std::move(args)});
  }
  return found;
}

// ---------------------------------------------------------------- time limits

// Whether the control groups named by `cgroupLines` (a process's
// /proc/PID/cgroup) are frozen, as the control group file system under
// `root` says: the freezer state of a first-version hierarchy, or the events
// of the unified one.
bool frozenByControlGroups(const QByteArray &cgroupLines, const QString &root) {
  for (const QByteArray &line : cgroupLines.split('\n')) {
    const QList<QByteArray> fields = line.split(':');
    if (fields.size() < 3)
      continue;
    const QString path = QString::fromLocal8Bit(fields.mid(2).join(':'));
    if (fields[0] == "0" && fields[1].isEmpty()) {
      QFile events(root + path + QStringLiteral("/cgroup.events"));
      if (events.open(QIODevice::ReadOnly) && events.readAll().contains("\nfrozen 1"))
        return true;
    } else if (fields[1].split(',').contains("freezer")) {
      QFile state(root + QStringLiteral("/freezer") + path + QStringLiteral("/freezer.state"));
      if (state.open(QIODevice::ReadOnly) && state.readAll().trimmed() == "FROZEN")
        return true;
    }
  }
  return false;
}

bool processStopped(qint64 pid, const QString &cgroupRoot) {
  const auto stat = files::processStat(pid);
  if (!stat)
    return false;
  if (stat->state == 'T' || stat->state == 't')
    return true;
  QFile groups(QStringLiteral("/proc/%1/cgroup").arg(pid));
  return groups.open(QIODevice::ReadOnly) && frozenByControlGroups(groups.readAll(), cgroupRoot);
}

// Whether a process of the process group `group` is stopped from outside.
bool groupStopped(pid_t group) {
  if (group <= 0)
    return false;
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    const qint64 pid = entry.toLongLong(&ok);
    if (!ok)
      continue;
    const auto stat = files::processStat(pid);
    if (stat && stat->group == group && processStopped(pid))
      return true;
  }
  return false;
}

namespace {

// One thread for the whole program watches the call under way, if any.
// Arming and disarming only note the call: the thread looks at it on a tick
// of its own, every 100 ms while calls come and asleep once none has come
// for a while, so that a call costs no wake-up of the thread. The office
// process is looked at only for a call that has lasted a tick.
class Watchdog {
public:
  static Watchdog &instance() {
    static Watchdog *w = new Watchdog; // never destroyed: its thread runs to the end
    return *w;
  }

  void arm(Session *s, int timeoutMs) {
    std::lock_guard<std::mutex> lock(m_);
    armed_ = true;
    ++generation_;
    lastArmed_ = std::chrono::steady_clock::now();
    deadline_ = lastArmed_ + std::chrono::milliseconds(std::max(timeoutMs, 1));
    stoppedLimitMs_ = s->options.stoppedLimitMs;
    watched_ = static_cast<pid_t>(s->listenerPid);
    toEnd_ = s->pid > 0 ? -static_cast<pid_t>(s->pid) : static_cast<pid_t>(s->listenerPid);
    connection_ = s->connection;
    fired_ = s->stoppedAnswering;
    foundStopped_ = s->foundStopped;
    if (!thread_.joinable())
      thread_ = std::thread([this] { run(); });
    else if (asleep_)
      cv_.notify_all();
  }

  // A connection made while the limit runs (attaching).
  void watchConnection(const Reference<connection::XConnection> &c, pid_t listener) {
    std::lock_guard<std::mutex> lock(m_);
    connection_ = c;
    if (listener > 0 && watched_ <= 0)
      watched_ = listener;
  }

  void disarm() {
    std::lock_guard<std::mutex> lock(m_);
    armed_ = false;
    connection_.clear();
    fired_.reset();
    foundStopped_.reset();
  }

private:
  static constexpr std::chrono::milliseconds kTick{100};
  static constexpr std::chrono::milliseconds kAwake{2000}; // ticking on after the last call

  void run() {
    std::unique_lock<std::mutex> lock(m_);
    unsigned seen = 0;
    bool stopped = false;
    std::chrono::steady_clock::time_point stoppedSince{};
    for (;;) {
      if (!armed_ && std::chrono::steady_clock::now() - lastArmed_ > kAwake) {
        asleep_ = true;
        cv_.wait(lock, [this] { return armed_; });
        asleep_ = false;
      }
      cv_.wait_for(lock, kTick);
      if (!armed_)
        continue;
      const auto now = std::chrono::steady_clock::now();
      if (generation_ != seen) {
        // A call that began since the last tick: only its time limit counts
        // yet.
        seen = generation_;
        stopped = false;
      } else if (watched_ > 0 && processStopped(watched_)) {
        if (!stopped)
          stoppedSince = now;
        stopped = true;
      } else {
        stopped = false;
      }
      const bool stoppedTooLong = stopped && now - stoppedSince >= std::chrono::milliseconds(stoppedLimitMs_);
      if (now < deadline_ && !stoppedTooLong)
        continue;
      // The office does not answer: end it (a stopped process is ended too),
      // and close the connection, so that the waiting call returns. One
      // found stopped is said to be so, whichever limit came first: no call
      // of its own kept it.
      armed_ = false;
      const pid_t toEnd = toEnd_, watched = watched_;
      Reference<connection::XConnection> connection = connection_;
      std::shared_ptr<std::atomic<bool>> fired = fired_, foundStopped = foundStopped_;
      connection_.clear();
      lock.unlock();
      if (foundStopped && (stopped || (watched > 0 && processStopped(watched))))
        foundStopped->store(true);
      if (fired)
        fired->store(true);
      if (toEnd != 0)
        ::kill(toEnd, SIGKILL);
      if (connection.is()) {
        try {
          connection->close();
        } catch (const uno::Exception &) {
        }
      }
      connection.clear();
      lock.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
  bool armed_ = false;
  bool asleep_ = false;
  unsigned generation_ = 0;
  std::chrono::steady_clock::time_point lastArmed_, deadline_;
  int stoppedLimitMs_ = 3000;
  pid_t watched_ = 0, toEnd_ = 0;
  Reference<connection::XConnection> connection_;
  std::shared_ptr<std::atomic<bool>> fired_, foundStopped_;
};

thread_local int callDepth = 0;

} // namespace

void watchConnection(const Reference<connection::XConnection> &c, pid_t listener) {
  Watchdog::instance().watchConnection(c, listener);
}

CallLimit::CallLimit(Session *s) {
  if (!s || callDepth++ > 0)
    return;
  Watchdog::instance().arm(s, s->options.callTimeoutMs);
  armed_ = true;
}

CallLimit::~CallLimit() {
  if (callDepth > 0)
    --callDepth;
  if (armed_)
    Watchdog::instance().disarm();
}

bool processGone(qint64 pid) {
  if (pid <= 0)
    return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0)
    return errno == ESRCH;
  const auto stat = files::processStat(pid);
  return stat && stat->state == 'Z';
}

bool waitGone(qint64 pid, int ms) {
  QElapsedTimer waited;
  waited.start();
  while (!processGone(pid) && waited.elapsed() < ms)
    QThread::msleep(20);
  return processGone(pid);
}


} // namespace word::detail
