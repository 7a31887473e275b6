// The office behind the layer: starting, attaching, ending.
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/EndsWithParent.h"
#include "tests/support/EnvironmentAs.h"
#include "tests/support/SignalledOffice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace wordtest;

// Stops an office a failed check left running.
struct StopOnExit {
  qint64 pid = 0;
  ~StopOnExit() {
    if (pid > 0)
      ::kill(-static_cast<pid_t>(pid), SIGKILL);
  }
};

static bool processAlive(qint64 pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

// A compile that leaves its office running (the manual left open for viewing)
// is followed by one that attaches to it: the second did not start it, and
// its quit still ends that office cleanly.
TEST(WordOffice, StartsAttachesToItsOwnOfficeAndQuitsCleanly) {
  REQUIRE_OFFICE();
  QTemporaryDir profile, otherProfile;
  // Offices that end leave no temporary files behind, not even the run
  // that makes a new profile.
  QTemporaryDir temp;
  const QByteArray tempPath = QFile::encodeName(temp.path());
  EnvironmentAs tmpdir{{"TMPDIR", tempPath.constData()}};
  const word::OfficeOptions options = testOptions(QStringLiteral("attach"), profile.path());

  EXPECT_THROW(word::Application::attach(options), word::Error) << "nothing listens on a fresh pipe yet";

  auto first = word::Application::attachOrStart(options);
  ASSERT_TRUE(first->startedHere());
  const qint64 pid = first->processId();
  ASSERT_GT(pid, 0);
  StopOnExit stopFirst{pid};
  EXPECT_EQ(first->pipeName(), options.pipeName);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+")).match(first->version()).hasMatch())
      << first->version().toStdString();
  auto kept = first->documents().add();
  kept->selection().insertAfter(QStringLiteral("the manual left open"));
  first.reset(); // let go, as View does
  ASSERT_TRUE(processAlive(pid)) << "letting go must leave the office running";

  auto second = word::Application::attachOrStart(options);
  EXPECT_FALSE(second->startedHere());
  EXPECT_EQ(second->processId(), pid) << "the office this program started is still known by its process";
  ASSERT_EQ(second->documents().count(), 1);
  EXPECT_EQ(second->documents().item(1)->text(), QStringLiteral("the manual left open"));
  EXPECT_THROW(kept->text(), word::Error) << "a handle of the let-go connection no longer works";

  // An office of another pipe (another user's, or the user's own work) is
  // never touched.
  auto other = word::Application::attachOrStart(testOptions(QStringLiteral("other"), otherProfile.path()));
  StopOnExit stopOther{other->processId()};
  EXPECT_TRUE(other->startedHere());
  EXPECT_NE(other->processId(), pid);
  EXPECT_EQ(other->documents().count(), 0);

  EXPECT_NO_THROW(second->quit());
  EXPECT_FALSE(processAlive(pid)) << "quit ends the office process";
  EXPECT_FALSE(second->isConnected());
  EXPECT_THROW(second->documents().count(), word::Error);
  EXPECT_THROW(word::Application::attach(options), word::Error);

  EXPECT_TRUE(other->isConnected()) << "quitting one office leaves the other alone";
  const qint64 otherPid = other->processId();
  EXPECT_NO_THROW(other->quit());
  EXPECT_FALSE(processAlive(otherPid));
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
      << "the ended offices left temporary files";
}

// An office that dies under the layer turns every call into an error, not a
// crash or a hang.
// The office's pipes (sockets in /tmp) whose names start with `prefix`.
static QStringList officePipes(const QString &prefix) {
  return QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("OSL_PIPE_%1_%2*").arg(::getuid()).arg(prefix)},
                                                QDir::System | QDir::Files);
}

// Whether something still listens on a socket file.
static bool listening(const QString &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::strncpy(addr.sun_path, p.constData(), sizeof addr.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

TEST(WordOffice, AnOfficeThatDiesGivesErrors) {
  REQUIRE_OFFICE();
  const QStringList pipesBefore = officePipes(QStringLiteral("SingleOfficeIPC_"));
  QTemporaryDir profile;
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("dies"), profile.path()));
  auto doc = app->documents().add();
  ::kill(-static_cast<pid_t>(app->processId()), SIGKILL);
  ::usleep(500 * 1000);
  EXPECT_THROW(doc->selection().insertAfter(QStringLiteral("x")), word::Error);
  EXPECT_THROW(app->documents().add(), word::Error);
  EXPECT_THROW(app->quit(), word::Error);
  // The killed office could not remove its pipes: the ones that have come
  // since the test began and that nothing listens on any more.
  QStringList dead = officePipes(QStringLiteral("SingleOfficeIPC_"));
  dead << QStringLiteral("OSL_PIPE_%1_%2").arg(::getuid()).arg(app->pipeName());
  for (const QString &name : dead) {
    const QString path = QStringLiteral("/tmp/") + name;
    if (!pipesBefore.contains(name) && QFileInfo::exists(path) && !listening(path))
      QFile::remove(path);
  }
}

TEST(WordOffice, NoOfficeProgramIsAClearError) {
  QTemporaryDir profile;
  word::OfficeOptions options = testOptions(QStringLiteral("none"), profile.path());
  options.program = profile.path() + QStringLiteral("/soffice");
  try {
    word::Application::attachOrStart(options);
    FAIL() << "starting a missing program must fail";
  } catch (const word::Error &e) {
    EXPECT_TRUE(e.message().contains(options.program)) << e.message().toStdString();
  }
}

// An office that ends at once with exit status 0, as the first start after a
// crash on the same profile can, is started again; one that keeps ending so
// is an error that says how it ended.
TEST(WordOffice, AnOfficeThatEndsAtOnceCleanlyIsStartedAgain) {
  REQUIRE_OFFICE();
  const QString office = word::OfficeOptions::findProgram();
  QTemporaryDir dir;
  const QString starts = dir.filePath(QStringLiteral("starts"));
  // A stand-in for the office program that ends with status 0 at its first
  // `cleanEnds` starts and then runs the office (making a profile is passed
  // straight on).
  const auto standIn = [&](int cleanEnds) {
    const QString path = dir.filePath(QStringLiteral("soffice-%1").arg(cleanEnds));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n"
                           "case \" $* \" in *--terminate_after_init*) exec '%1' \"$@\";; esac\n"
                           "echo start >> '%2'\n"
                           "[ $(wc -l < '%2') -le %3 ] && exit 0\n"
                           "exec '%1' \"$@\"\n")
                .arg(office, starts)
                .arg(cleanEnds)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  };
  const auto startCount = [&] {
    QFile f(starts);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
  };

  {
    QTemporaryDir profile;
    word::OfficeOptions options = testOptions(QStringLiteral("clean-end"), profile.path());
    options.program = standIn(2);
    auto app = word::Application::attachOrStart(options);
    StopOnExit stop{app->processId()};
    EXPECT_TRUE(app->startedHere());
    EXPECT_EQ(startCount(), 3);
    EXPECT_EQ(app->documents().count(), 0);
    app->quit();
  }
  QFile::remove(starts);
  {
    QTemporaryDir profile;
    word::OfficeOptions options = testOptions(QStringLiteral("clean-ends"), profile.path());
    options.program = standIn(1000);
    try {
      word::Application::attachOrStart(options);
      ADD_FAILURE() << "an office that never stays must fail to start";
    } catch (const word::Error &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("exit status 0"))) << e.message().toStdString();
    }
    EXPECT_EQ(startCount(), 3) << "tried a few times, not for ever";
  }
}

namespace {

// Ends the office should a call still wait on it after `limitMs`, so that a
// limit that does not hold fails the test instead of hanging it.
class Rescue {
public:
  Rescue(qint64 pid, int limitMs)
      : thread_([this, pid, limitMs] {
          QElapsedTimer waited;
          waited.start();
          while (!done_.load() && waited.elapsed() < limitMs)
            QThread::msleep(20);
          if (!done_.load()) {
            used_.store(true);
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
          }
        }) {}
  ~Rescue() {
    done_.store(true);
    thread_.join();
  }
  bool used() const { return used_.load(); }

private:
  std::atomic<bool> done_{false}, used_{false};
  std::thread thread_;
};

} // namespace

// An office of ours that stops answering is ended within the limit: in the
// middle of a call, also one that comes after a pause long enough for the
// watch to have gone to sleep, and when attaching to it; the next
// attachOrStart() starts a new one.
TEST(WordOffice, AStoppedOfficeIsEndedWithinTheLimit) {
  REQUIRE_OFFICE();
  QTemporaryDir profile;
  word::OfficeOptions options = testOptions(QStringLiteral("stopped"), profile.path());
  options.callTimeoutMs = 20000;
  options.stoppedLimitMs = 500;

  enum { DuringCall, AfterAPause, Attaching };
  for (const int when : {DuringCall, AfterAPause, Attaching}) {
    SCOPED_TRACE(when == DuringCall ? "during a call" : when == AfterAPause ? "a call after a pause" : "attaching");
    auto app = word::Application::attachOrStart(options);
    const qint64 pid = app->processId();
    StopOnExit stop{pid};
    auto doc = app->documents().add();
    if (when == AfterAPause)
      QThread::msleep(3000); // no call for a while
    signalOfficeAndWait(static_cast<pid_t>(pid), SIGSTOP);
    const Rescue rescue(pid, options.callTimeoutMs);
    if (when != Attaching) {
      QElapsedTimer timer;
      timer.start();
      try {
        doc->selection().insertAfter(QStringLiteral("\r\n"));
        ADD_FAILURE() << "a call to a stopped office must fail";
      } catch (const word::OfficeGone &e) {
        // Found stopped: no call of its own is to blame.
        EXPECT_TRUE(e.stoppedFromOutside()) << e.what();
        EXPECT_FALSE(e.stoppedAnswering()) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("found stopped from outside"))) << e.message().toStdString();
        // The text it was writing is named, not put raw into the message.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not write a paragraph break:")))
            << e.message().toStdString();
      }
      // Found stopped and ended at the stop limit, not at the call limit.
      EXPECT_LT(timer.elapsed(), options.callTimeoutMs / 2);
      EXPECT_FALSE(app->isConnected());
      EXPECT_THROW(app->documents().count(), word::OfficeGone) << "every later call says the same";
    } else {
      app.reset(); // let go of the office, then find it stopped
    }
    auto next = word::Application::attachOrStart(options);
    StopOnExit stopNext{next->processId()};
    EXPECT_TRUE(next->startedHere()) << "the stopped office was ended and a new one started";
    EXPECT_FALSE(processAlive(pid)) << "the stopped office is gone";
    EXPECT_FALSE(rescue.used()) << "the stopped office was not ended within the limit";
    EXPECT_NO_THROW(next->quit());
  }
}

namespace {

// Something at our pipe's file that no office of ours made, gone again at
// the end of its scope.
struct Squatter {
  pid_t pid = 0;
  QByteArray path;
  ~Squatter() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::unlink(path.constData());
  }
};

// Another user's listener that takes every connection in and never answers;
// false when this process cannot become another user.
bool listenAsAnotherUser(Squatter &squat) {
  int ready[2];
  if (::pipe(ready) != 0)
    return false;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(1);
    endWithParent(parent);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, squat.path.constData(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0)
      ::_exit(2);
    if (::write(ready[1], "r", 1) != 1)
      ::_exit(3);
    for (;;)
      ::accept(fd, nullptr, nullptr); // and never a word
  }
  ::close(ready[1]);
  char c = 0;
  const bool listening = child > 0 && ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  squat.pid = child;
  return listening;
}

} // namespace

// A file of our pipe's name that no office of ours made is never connected
// to: our office listens on a name of its own, and the next attach finds it
// there. Every user can leave a plain file there; another user's listener
// is tried too where the test can become another user.
TEST(WordOffice, APipeSquattedByAnotherUserIsNotUsed) {
  REQUIRE_OFFICE();
  for (const bool anotherUser : {false, true}) {
    SCOPED_TRACE(anotherUser ? "another user's listener" : "a plain file");
    QTemporaryDir profile;
    word::OfficeOptions options =
        testOptions(anotherUser ? QStringLiteral("squat-user") : QStringLiteral("squat-file"), profile.path());
    options.callTimeoutMs = 5000;
    Squatter squat;
    squat.path = QFile::encodeName(QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(options.pipeName));
    if (anotherUser) {
      if (!listenAsAnotherUser(squat))
        continue; // only root can be another user
    } else {
      QFile plain(QFile::decodeName(squat.path));
      ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
      plain.write("not a pipe");
    }

    EXPECT_THROW(word::Application::attach(options), word::Error) << "attach alone finds no office of ours";
    auto app = word::Application::attachOrStart(options);
    StopOnExit stop{app->processId()};
    EXPECT_TRUE(app->startedHere());
    EXPECT_NE(app->pipeName(), options.pipeName);
    EXPECT_TRUE(app->pipeName().startsWith(options.pipeName + QLatin1Char('-'))) << app->pipeName().toStdString();
    app->documents().add();
    app.reset();

    auto again = word::Application::attachOrStart(options);
    StopOnExit stopAgain{again->processId()};
    EXPECT_FALSE(again->startedHere()) << "the office on our own name is found again";
    EXPECT_EQ(again->documents().count(), 1);
    EXPECT_NO_THROW(again->quit());
  }
}

// Office processes (not their starters) running on the profile `url`.
static int officesOn(const QString &url) {
  int n = 0;
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QList<QByteArray> args = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    n += args.first().endsWith("soffice.bin") && args.contains("-env:UserInstallation=" + url.toUtf8());
  }
  return n;
}

// An office of ours that is still starting when a program attaches (its
// process runs, its pipe not yet open or not yet answering) is waited for:
// the attach reaches it once it answers, and no second office is started on
// its profile.
TEST(WordOffice, AnOfficeThatAnswersLateIsWaitedForAndNotStartedTwice) {
  REQUIRE_OFFICE();
  QTemporaryDir profile;
  word::OfficeOptions options = testOptions(QStringLiteral("late"), profile.path());
  word::Application::attachOrStart(options)->quit(); // the profile is made
  int startsTried = 0;
  options.freeSpace = [&](const QString &) { // asked only when an office is to be started
    ++startsTried;
    return qint64(1) << 40;
  };
  const QString url = QUrl::fromLocalFile(profile.path()).toString();
  for (const bool mayStart : {false, true}) {
    SCOPED_TRACE(mayStart ? "attachOrStart" : "attach");
    QProcess office;
    office.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
    office.start(word::OfficeOptions::findProgram(),
                 {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                  QStringLiteral("--nodefault"), QStringLiteral("-env:UserInstallation=") + url,
                  QStringLiteral("--accept=pipe,name=%1;urp;").arg(options.pipeName)});
    // Attached to as soon as the office's process runs, before it answers.
    QElapsedTimer t;
    t.start();
    while (officesOn(url) == 0 && t.elapsed() < 60000)
      QThread::msleep(5);
    ASSERT_EQ(officesOn(url), 1);
    std::unique_ptr<word::Application> app;
    try {
      app = mayStart ? word::Application::attachOrStart(options) : word::Application::attach(options);
    } catch (const word::Error &e) {
      FAIL() << "the starting office was taken for none: " << e.message().toStdString();
    }
    EXPECT_FALSE(app->startedHere());
    EXPECT_EQ(startsTried, 0) << "a second office was started on the profile";
    EXPECT_EQ(officesOn(url), 1);
    EXPECT_NO_THROW(app->quit());
    EXPECT_TRUE(office.waitForFinished(60000));
  }
}
