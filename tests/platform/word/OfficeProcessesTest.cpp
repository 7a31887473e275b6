// The offices' processes beside the rest of the system: the watcher that
// ends an office once no program of ours uses it (and only while its group
// is still that office's), what the children of the program inherit, an
// office stopped from outside while it starts, and an office that drops
// every connection.
#include "platform/files/Process.h"
#include "platform/word/WordPrivate.h"
#include "platform/word/OfficePrivate.h"
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/EndsWithParent.h"
#include "tests/support/EnvironmentAs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace wordtest;

namespace {

// Waits up to `ms` for `done`, looking every 50 ms.
bool within(int ms, const std::function<bool()> &done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms)
      return false;
    QThread::msleep(50);
  }
  return true;
}

// Whether no process `pid` is left at all (an ended one not yet collected
// is still there).
bool noProcess(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::set<QString> descriptorsOf(qint64 pid) {
  std::set<QString> fds;
  for (const QString &fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::System | QDir::NoDotAndDotDot))
    fds.insert(fd);
  return fds;
}

// A process in a session of its own, as an office is, that notes in `said`
// that it was asked to end (TERM) before it ends.
pid_t startGroup(const QString &said) {
  const QByteArray script = "trap 'echo asked > \"$1\"; exit 0' TERM; while :; do sleep 0.1; done";
  const QByteArray file = QFile::encodeName(said);
  const char *argv[] = {"/bin/sh", "-c", script.constData(), "group", file.constData(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  const int rc = ::posix_spawn(&pid, argv[0], &quiet, &attr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&quiet);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : 0;
}

} // namespace

// Once no program of ours holds an office's watch, its watcher asks the
// office's group to end, gives it its grace time, and removes its folder;
// a group whose number is no longer the office's (its first process started
// at another time: the number given to another program since) is left
// alone. The watcher runs in a session of its own, holds nothing of this
// program's but its standard descriptors (not even one inherited without
// close-on-exec), and is collected as soon as it ends.
TEST(WordOfficeWatch, EndsTheGroupOnlyWhileItIsTheOfficesAndIsCollected) {
  int inherited[2];
  ASSERT_EQ(::pipe(inherited), 0); // without close-on-exec
  const auto closePipe = qScopeGuard([&] {
    ::close(inherited[0]);
    ::close(inherited[1]);
  });
  for (const bool stillTheOffices : {true, false}) {
    SCOPED_TRACE(stillTheOffices ? "the office's group" : "a group that is no longer the office's");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tovu-office-test"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString said = dir.filePath(QStringLiteral("asked"));
    const pid_t group = startGroup(said);
    ASSERT_GT(group, 0);
    const auto endGroup = qScopeGuard([group] {
      ::kill(-group, SIGKILL);
      ::waitpid(group, nullptr, 0);
    });
    const QByteArray started = word::detail::processStartTime(group);
    ASSERT_FALSE(started.isEmpty());
    const QByteArray given = stillTheOffices ? started : QByteArray::number(started.toLongLong() - 1);
    const pid_t watcher = word::detail::startWatch(group, given, folder);
    ASSERT_GT(watcher, 0);
    EXPECT_EQ(::getsid(watcher), watcher) << "the watcher shares a session with this program";
    EXPECT_EQ(descriptorsOf(watcher), (std::set<QString>{"0", "1", "2"}))
        << "the watcher holds descriptors of this program";

    word::detail::letGoOfWatch(folder);
    EXPECT_TRUE(within(20000, [&] { return !QFileInfo::exists(folder); })) << "the watcher did not remove the folder";
    EXPECT_TRUE(within(5000, [&] { return noProcess(watcher); })) << "the ended watcher was left uncollected";
    if (stillTheOffices) {
      int status = 0;
      EXPECT_TRUE(within(5000, [&] { return ::waitpid(group, &status, WNOHANG) == group; })) << "the office ran on";
      EXPECT_EQ(readFile(said).trimmed(), QByteArray("asked")) << "the office was killed without its grace time";
    } else {
      QThread::msleep(300);
      EXPECT_EQ(::waitpid(group, nullptr, WNOHANG), 0) << "the watcher ended a group that is not the office's";
      EXPECT_FALSE(QFileInfo::exists(said));
    }
  }
}

// A process stopped by a signal, one stopped by its tracer, and one whose
// control group is frozen (the unified hierarchy, and the freezer of the
// first version) are each seen as stopped; a running one is not.
TEST(WordOfficeWatch, AProcessStoppedFromOutsideIsSeenSo) {
  const auto child = [](bool traced) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (traced)
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::raise(SIGSTOP);
      for (;;)
        ::pause();
    }
    return pid;
  };
  const auto end = [](pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  };
  for (const bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "stopped by its tracer" : "stopped by a signal");
    const pid_t pid = child(traced);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(within(2000, [&] { return word::detail::processStopped(pid); }));
    end(pid);
  }
  EXPECT_FALSE(word::detail::processStopped(::getpid()));

  // A control group file system of the test's own, as the system shows it
  // for this process's groups.
  const QByteArray groups = readFile(QStringLiteral("/proc/self/cgroup"));
  ASSERT_FALSE(groups.isEmpty());
  QTemporaryDir root;
  const struct {
    const char *what;
    QByteArray lines;
    QString file;
    QByteArray content;
    bool frozen;
  } cases[] = {
      {"unified, frozen", "0::/user/app\n", QStringLiteral("/user/app/cgroup.events"), "populated 1\nfrozen 1\n", true},
      {"unified, thawed", "0::/user/app\n", QStringLiteral("/user/app/cgroup.events"), "populated 1\nfrozen 0\n", false},
      {"freezer, frozen", "7:freezer:/job\n1:name=systemd:/x\n", QStringLiteral("/freezer/job/freezer.state"),
       "FROZEN\n", true},
      {"freezer, thawed", "7:freezer:/job\n", QStringLiteral("/freezer/job/freezer.state"), "THAWED\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir tree;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tree.path() + c.file).absolutePath()));
    writeFile(tree.path() + c.file, c.content);
    EXPECT_EQ(word::detail::frozenByControlGroups(c.lines, tree.path()), c.frozen);
  }
  // This process's own groups, frozen in such a tree, are seen through its
  // process as well.
  for (const QByteArray &line : groups.split('\n')) {
    const QList<QByteArray> fields = line.split(':');
    if (fields.size() >= 3 && fields[0] == "0" && fields[1].isEmpty()) {
      const QString path = root.path() + QString::fromLocal8Bit(fields.mid(2).join(':'));
      ASSERT_TRUE(QDir().mkpath(path));
      writeFile(path + QStringLiteral("/cgroup.events"), "populated 1\nfrozen 1\n");
    } else if (fields.size() >= 3 && fields[1].split(',').contains("freezer")) {
      const QString path = root.path() + QStringLiteral("/freezer") + QString::fromLocal8Bit(fields[2]);
      ASSERT_TRUE(QDir().mkpath(path));
      writeFile(path + QStringLiteral("/freezer.state"), "FROZEN\n");
    }
  }
  EXPECT_TRUE(word::detail::processStopped(::getpid(), root.path()));
}

// An office stopped from outside while it starts (before it makes its
// profile, or before it listens) is found stopped within seconds, said to
// be so, and ended, as one stopped while it works: the start is not waited
// out to its limit. The office here is a program that stops itself.
TEST(WordOffice, AnOfficeStoppedWhileItStartsIsSeenStoppedWithinSeconds) {
  QTemporaryDir dir, temp;
  const EnvironmentAs tmpdir({{"TMPDIR", QFile::encodeName(temp.path()).constData()}});
  const QString program = dir.filePath(QStringLiteral("soffice"));
  writeFile(program, "#!/bin/sh\nkill -s STOP $$\nexec sleep 600\n");
  ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  for (const bool profileMade : {true, false}) {
    SCOPED_TRACE(profileMade ? "before it listens" : "while it makes its profile");
    const QString profile = dir.filePath(profileMade ? QStringLiteral("made") : QStringLiteral("new"));
    if (profileMade) {
      ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/user")));
      writeFile(profile + QStringLiteral("/user/registrymodifications.xcu"), "<oor:items></oor:items>\n");
    }
    word::OfficeOptions o = testOptions(QStringLiteral("stopped-start"), profile);
    o.program = program;
    o.startTimeoutMs = 120000;
    QElapsedTimer t;
    t.start();
    try {
      word::Application::attachOrStart(o);
      ADD_FAILURE() << "a stopped office was reached";
    } catch (const word::OfficeGone &e) {
      EXPECT_TRUE(e.stoppedFromOutside()) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QStringLiteral("stopped from outside"))) << e.message().toStdString();
    } catch (const word::Error &e) {
      ADD_FAILURE() << "not said to be stopped: " << e.message().toStdString();
    }
    EXPECT_LT(t.elapsed(), 60000) << "the stopped office was waited for until its start limit";
  }
  // Nothing of it is left: no process, no folder.
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid.at(0).isDigit() && cmdline.open(QIODevice::ReadOnly))
      EXPECT_FALSE(cmdline.readAll().contains(QFile::encodeName(program))) << "process " << pid.toStdString();
  }
  EXPECT_TRUE(within(20000, [&] { return QDir(temp.path()).isEmpty(); }))
      << QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
}

// An office this program starts (and its watcher) keeps nothing of this
// program's but its standard descriptors: the end of a pipe this program
// got without close-on-exec (a launcher waiting for that pipe's end) is
// not held by it.
TEST(WordOffice, AnOfficeHoldsNoDescriptorOfTheProgram) {
  REQUIRE_OFFICE();
  int waitedOn[2];
  ASSERT_EQ(::pipe(waitedOn), 0); // without close-on-exec
  const auto closeReader = qScopeGuard([&] { ::close(waitedOn[0]); });
  QTemporaryDir profile;
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("descriptors"), profile.path()));
  const QuitAtTheEnd quitAtTheEnd{app.get()};
  ASSERT_GT(app->processId(), 0);
  ::close(waitedOn[1]);
  pollfd p{waitedOn[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the pipe's end is held by the office or its watcher";
  char c;
  EXPECT_EQ(::read(waitedOn[0], &c, 1), 0);
}

// The helper of the test below: starts a headless office, shows a
// document there, says so, and waits to be killed. Does nothing in a test
// run of its own.
TEST(WordOfficeOtherProgram, StartsShowsAndWaits) {
  const QString profile = qEnvironmentVariable("TOVU_TEST_SHOWS_PROFILE");
  if (profile.isEmpty())
    GTEST_SKIP() << "run by the tests below as another program";
  word::OfficeOptions o = testOptions(QStringLiteral("shows"), profile);
  o.pipeName = qEnvironmentVariable("TOVU_TEST_SHOWS_PIPE");
  auto app = word::Application::attachOrStart(o);
  auto doc = app->documents().add();
  doc->selection().insertAfter(QStringLiteral("Shown"));
  doc->setVisible(true);
  writeFile(qEnvironmentVariable("TOVU_TEST_SHOWS_READY"), QByteArray::number(app->processId()));
  for (;;)
    QThread::sleep(1);
}

// The temporary folder an office process works in (its TMPDIR).
static QString officeFolderOfProcess(qint64 pid) {
  for (const QByteArray &entry : readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
    if (entry.startsWith("TMPDIR="))
      return QFile::decodeName(entry.mid(7));
  return QString();
}

// A program that attaches to an office another program started holds its
// watch: when the starter is killed, the office stays for the program that
// still uses it, which works on there. A headless office that showed a
// document shows the user nothing: once the last program lets go, it ends.
TEST(WordOffice, AnOfficeStaysWhileAProgramUsesItAndAHeadlessOneIsNotKept) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const word::OfficeOptions o = testOptions(QStringLiteral("starter"), dir.filePath(QStringLiteral("profile")));
  QProcess starter;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOVU_TEST_SHOWS_PROFILE"), o.profileDir);
  env.insert(QStringLiteral("TOVU_TEST_SHOWS_PIPE"), o.pipeName);
  const QString ready = dir.filePath(QStringLiteral("ready"));
  env.insert(QStringLiteral("TOVU_TEST_SHOWS_READY"), ready);
  starter.setProcessEnvironment(env);
  starter.setProcessChannelMode(QProcess::MergedChannels);
  starter.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
  starter.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.StartsShowsAndWaits")});
  const auto end = qScopeGuard([&starter, pid = starter.processId()] {
    if (pid > 0 && starter.state() != QProcess::NotRunning)
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    starter.waitForFinished();
  });
  ASSERT_TRUE(within(300000, [&] { return QFileInfo::exists(ready) || starter.state() == QProcess::NotRunning; }));
  ASSERT_TRUE(QFileInfo::exists(ready)) << starter.readAll().toStdString();
  const qint64 office = readFile(ready).toLongLong();
  ASSERT_GT(office, 0);
  const auto endOffice = qScopeGuard([office] { ::kill(-static_cast<pid_t>(office), SIGKILL); });
  const QString folder = officeFolderOfProcess(office);
  ASSERT_FALSE(folder.isEmpty());
  {
    auto app = word::Application::attach(o);
    ::kill(static_cast<pid_t>(starter.processId()), SIGKILL);
    starter.waitForFinished();
    QThread::sleep(3); // the watcher, had it been let go of, ends the office within moments
    ASSERT_TRUE(app->isConnected());
    auto doc = app->documents().add();
    EXPECT_NO_THROW(doc->selection().insertAfter(QStringLiteral("Still working")))
        << "the office went while a program used it";
    doc->close();
  }
  word::detail::letGoOfWatch(folder);
  EXPECT_TRUE(within(30000, [&] { return ::kill(-static_cast<pid_t>(office), 0) != 0; }))
      << "a headless office was kept for the user after every program let go of it";
  EXPECT_TRUE(within(10000, [&] { return !QFileInfo::exists(folder); }));
}

// The helper of the test below that holds an office's watch, as a running
// program of ours does; runs until killed.
static pid_t holdWatchElsewhere(const QString &fifo) {
  const QByteArray path = QFile::encodeName(fifo);
  const char *argv[] = {"/bin/sh", "-c", "exec 3>\"$1\"; exec sleep 600", "holder", path.constData(), nullptr};
  pid_t pid = 0;
  return ::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) == 0 ? pid : 0;
}

// An office of ours that takes each connection and drops it at once, that
// shows the user nothing (its watcher still reads its watch) and that no
// other running program holds, is ended and another started in its place;
// one that another program still holds is only said to drop connections,
// and left as it is. Either is found within seconds, not after the call
// limit. The office here is this test program run under the office's
// program name, in a folder of its own with a watch that this test reads.
TEST(WordOffice, AnUnusedOfficeThatDropsEveryConnectionIsEndedAndAnotherStarted) {
  REQUIRE_OFFICE();
  for (const bool heldElsewhere : {true, false}) {
    SCOPED_TRACE(heldElsewhere ? "held by another program" : "held by no one else");
    QTemporaryDir dir, temp;
    const QString fake = dir.filePath(QStringLiteral("soffice.bin"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), fake));
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const word::OfficeOptions o = testOptions(QStringLiteral("drops-unused"), dir.filePath(QStringLiteral("profile")));
    const QString folder = temp.filePath(QStringLiteral("tovu-office-fake00"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = folder + QStringLiteral("/.watch");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int watch = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    pid_t holder = 0;
    if (heldElsewhere) {
      holder = holdWatchElsewhere(fifo);
      ASSERT_GT(holder, 0);
      ASSERT_TRUE(within(5000, [&] { return descriptorsOf(holder).count(QStringLiteral("3")) > 0; }));
    }
    const auto endHolder = qScopeGuard([holder] {
      if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
      }
    });
    const QString socketFile = word::detail::pipePath(o.pipeName);
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVU_TEST_DROP_SOCKET"), socketFile);
    env.insert(QStringLiteral("TOVU_TEST_DROP_READY"), dir.filePath(QStringLiteral("ready")));
    env.insert(QStringLiteral("TMPDIR"), folder);
    office.setProcessEnvironment(env);
    office.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
    office.start(fake, {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.DropsEveryConnection"),
                        QStringLiteral("--headless"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(o.profileDir).toString()});
    const auto endOffice = qScopeGuard([&office, socketFile, pid = office.processId()] {
      if (pid > 0 && office.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
      office.waitForFinished();
      QFile::remove(socketFile);
    });
    ASSERT_TRUE(within(60000, [&] {
      return QFileInfo::exists(dir.filePath(QStringLiteral("ready"))) || office.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ready"))));
    const qint64 dropping = office.processId();
    QElapsedTimer t;
    t.start();
    try {
      auto app = word::Application::attachOrStart(o); // the call limits as they are
      const QuitAtTheEnd quitAtTheEnd{app.get()};
      EXPECT_FALSE(heldElsewhere) << "an office another program holds was ended";
      EXPECT_NE(app->processId(), dropping);
      EXPECT_TRUE(within(5000, [&] { return ::waitpid(static_cast<pid_t>(dropping), nullptr, WNOHANG) != 0; }))
          << "the office that drops every connection runs on";
      auto doc = app->documents().add();
      EXPECT_NO_THROW(doc->selection().insertAfter(QStringLiteral("Built")));
    } catch (const word::Error &e) {
      EXPECT_TRUE(heldElsewhere) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QStringLiteral("drops it at once"))) << e.message().toStdString();
      EXPECT_EQ(::kill(static_cast<pid_t>(dropping), 0), 0) << "an office another program holds was ended";
    }
    if (heldElsewhere)
      EXPECT_LT(t.elapsed(), 60000) << "an office that drops every connection was named only after the call limit";
  }
}
