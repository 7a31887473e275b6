// The office's life beside other programs and conditions of the system:
// the work of another program in the same office, one left by a program
// that was killed, an office let go of that ends, and a start that cannot
// work saying why at once.
#include "platform/files/Process.h"
#include "platform/word/OfficePrivate.h"
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/EnvironmentAs.h"
#include "tests/support/OtherOfficeProgram.h"
#include "tests/support/EndsWithParent.h"
#include "tests/support/ProtectedDocument.h"

#include <rtl/bootstrap.hxx>

#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <csignal>
#include <thread>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace wordtest;


// The helper of OtherOfficeProgram; does nothing in a test run of its own.
TEST(WordOfficeOtherProgram, HoldsADocument) {
  const QString ready = qEnvironmentVariable("TOVU_TEST_OTHER_READY");
  if (ready.isEmpty())
    GTEST_SKIP() << "run by the tests below as another program";
  word::OfficeOptions o;
  o.pipeName = qEnvironmentVariable("TOVU_TEST_OTHER_PIPE");
  o.profileDir = qEnvironmentVariable("TOVU_TEST_OTHER_PROFILE");
  o.display = word::OfficeOptions::Display::Headless;
  auto app = word::Application::attach(o);
  auto doc = app->documents().add();
  doc->selection().insertAfter(OtherOfficeProgram::kHidden);
  if (const QString name = qEnvironmentVariable("TOVU_TEST_OTHER_SAVES_AS"); !name.isEmpty())
    doc->saveAs(name);
  if (qEnvironmentVariable("TOVU_TEST_OTHER_SHOWS") == QLatin1String("1")) {
    auto shown = app->documents().add();
    shown->selection().insertAfter(OtherOfficeProgram::kShown);
    shown->setVisible(true);
    auto hiddenAgain = app->documents().add();
    hiddenAgain->selection().insertAfter(OtherOfficeProgram::kShownAndHidden);
    hiddenAgain->setVisible(true);
    hiddenAgain->setVisible(false);
  }
  writeFile(ready, "ready");
  for (;;)
    QThread::sleep(1);
}

// Another program that closes every document in the office, as a user
// closing the office's windows. Does nothing in a test run of its own.
TEST(WordOfficeOtherProgram, ClosesEveryDocument) {
  const QString pipe = qEnvironmentVariable("TOVU_TEST_CLOSE_PIPE");
  if (pipe.isEmpty())
    GTEST_SKIP() << "run by other tests as another program";
  word::OfficeOptions o;
  o.pipeName = pipe;
  o.profileDir = qEnvironmentVariable("TOVU_TEST_CLOSE_PROFILE");
  auto app = word::Application::attach(o);
  for (const auto &d : app->documents().all())
    d->close();
}

// A hidden document of another program that still runs is its work: listed,
// but held by it, and the office is not idle; a file it has open there is
// locked, and a save onto it is refused. Once that program is killed, the
// next attach closes the documents it left hidden (one it had shown and
// hidden again included), unsaved, so that no one sees them; a document it
// had shown is the user's and stays.
TEST(WordOffice, TheWorkOfAKilledProgramIsClosedOnAttachAndARunningOnesIsKept) {
  REQUIRE_OFFICE();
  QTemporaryDir profile, folder;
  const word::OfficeOptions options = testOptions(QStringLiteral("others"), profile.path());
  auto office = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{office.get()};
  const QString itsFile = folder.filePath(QStringLiteral("manual.doc"));
  OtherOfficeProgram other(QCoreApplication::applicationFilePath(), options, folder.path(), true, itsFile);
  ASSERT_TRUE(other.ready());
  const QByteArray itsBytes = readFile(itsFile);
  ASSERT_FALSE(itsBytes.isEmpty());

  {
    auto app = word::Application::attach(options);
    ASSERT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 1) << "a running program's work is not closed";
    ASSERT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kShownAndHidden), 1);
    for (const auto &d : app->documents().all())
      if (d->text().contains(OtherOfficeProgram::kHidden) || d->text().contains(OtherOfficeProgram::kShownAndHidden)) {
        EXPECT_TRUE(d->heldByAnotherProgram());
        EXPECT_FALSE(d->isVisible());
      } else if (d->text().contains(OtherOfficeProgram::kShown)) {
        EXPECT_FALSE(d->heldByAnotherProgram()) << "a document shown is the user's";
      }
    auto mine = app->documents().add();
    EXPECT_FALSE(mine->heldByAnotherProgram()) << "this program's own work";
    mine->selection().insertAfter(QStringLiteral("Mine"));
    // The name is held, asked before any work as at the save, and the
    // holder named.
    const QString held = QStringLiteral("the file is locked, open in another Tovu of yours (process %1) that is still "
                                        "working on it")
                             .arg(other.processId());
    EXPECT_EQ(app->heldBy(itsFile), held);
    try {
      mine->saveAs(itsFile);
      ADD_FAILURE() << "saved over another running program's open file";
    } catch (const word::Error &e) {
      EXPECT_EQ(e.message(), QStringLiteral("Could not save %1: %2").arg(itsFile, held));
    }
    EXPECT_EQ(readFile(itsFile), itsBytes);
    EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 1);
    mine->close();
    EXPECT_FALSE(app->isIdle());
  }

  other.kill();
  auto app = word::Application::attach(options);
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 0) << "the killed program's hidden work was left in the office";
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kShownAndHidden), 0)
      << "a document shown and hidden again is the program's work again";
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kShown), 1) << "a shown document is the user's and stays";
  for (const auto &d : app->documents().all())
    d->close();
  EXPECT_TRUE(app->isIdle());
}

// A hidden document with a program's mark, put in the office by hand: the
// mark names the process and its start time.
static void putMarkedDocumentOrThrow(const QString &pipe, const QString &text, qint64 pid,
                                     const QByteArray &startTime) {
  using namespace css;
  using protectedDocument::ou;
  static const uno::Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
  const uno::Reference<uno::XComponentContext> remote(
      bridge::UnoUrlResolver::create(local)->resolve(
          ou(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe))),
      uno::UNO_QUERY_THROW);
  const beans::PropertyValue hidden[] = {protectedDocument::prop("Hidden", uno::Any(true))};
  const uno::Reference<frame::XModel> doc(frame::Desktop::create(remote)->loadComponentFromURL(
                                              "private:factory/swriter", "_blank", 0,
                                              uno::Sequence<beans::PropertyValue>(hidden, 1)),
                                          uno::UNO_QUERY_THROW);
  uno::Reference<text::XTextDocument>(doc, uno::UNO_QUERY_THROW)->getText()->setString(ou(text));
  doc->getCurrentController()->getFrame()->setName(
      ou(QStringLiteral("tovu-owner:%1:%2").arg(pid).arg(QString::fromLatin1(startTime))));
}

// The helper that puts it there: a process with no other connection to the
// office (a second connection of one process to the same office shares the
// office's objects with the first). Does nothing in a test run of its own.
TEST(WordOfficeOtherProgram, PutsAMarkedDocument) {
  const QString pipe = qEnvironmentVariable("TOVU_TEST_MARK_PIPE");
  if (pipe.isEmpty())
    GTEST_SKIP() << "run by the tests below as another program";
  const QString program = QFileInfo(word::OfficeOptions::findProgram()).canonicalFilePath();
  rtl::Bootstrap::set("URE_BOOTSTRAP", protectedDocument::ou(QStringLiteral("vnd.sun.star.pathname:") +
                                                             QFileInfo(program).absolutePath() +
                                                             QStringLiteral("/fundamentalrc")));
  try {
    putMarkedDocumentOrThrow(pipe, qEnvironmentVariable("TOVU_TEST_MARK_TEXT"),
                             qEnvironmentVariable("TOVU_TEST_MARK_PID").toLongLong(),
                             qgetenv("TOVU_TEST_MARK_START"));
  } catch (const css::uno::Exception &e) {
    FAIL() << "the office did not take the document: " << rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
  }
}

static void putMarkedDocument(const QString &pipe, const QString &text, qint64 pid, const QByteArray &startTime) {
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOVU_TEST_MARK_PIPE"), pipe);
  env.insert(QStringLiteral("TOVU_TEST_MARK_TEXT"), text);
  env.insert(QStringLiteral("TOVU_TEST_MARK_PID"), QString::number(pid));
  env.insert(QStringLiteral("TOVU_TEST_MARK_START"), QString::fromLatin1(startTime));
  helper.setProcessEnvironment(env);
  helper.setProcessChannelMode(QProcess::MergedChannels);
  helper.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
  helper.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.PutsAMarkedDocument")});
  ASSERT_TRUE(helper.waitForFinished(120000));
  ASSERT_EQ(helper.exitCode(), 0) << helper.readAll().toStdString();
}

static QByteArray startTimeOf(qint64 pid) {
  const auto stat = files::processStat(pid);
  return stat ? QByteArray::number(stat->start) : QByteArray();
}

// A mark whose process id now belongs to another process (one that started
// later) is that of a program that has ended: its hidden work is closed by
// the next attach. The mark of a program that runs keeps its work.
TEST(WordOffice, AMarkWhoseProcessIdWasUsedAgainKeepsNothing) {
  REQUIRE_OFFICE();
  QTemporaryDir profile;
  const word::OfficeOptions options = testOptions(QStringLiteral("marks"), profile.path());
  auto office = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{office.get()};
  const qint64 parent = ::getppid();
  ASSERT_FALSE(startTimeOf(parent).isEmpty());
  putMarkedDocument(office->pipeName(), QStringLiteral("Of a running program"), parent, startTimeOf(parent));
  putMarkedDocument(office->pipeName(), QStringLiteral("Of an ended program"), parent,
                    QByteArray::number(startTimeOf(parent).toLongLong() + 1));
  ASSERT_FALSE(HasFatalFailure());
  auto app = word::Application::attach(options);
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, QStringLiteral("Of an ended program")), 0);
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, QStringLiteral("Of a running program")), 1);
}

static QStringList officeFolders(const QString &in) {
  return QDir(in).entryList({QStringLiteral("tovu-office-*")}, QDir::Dirs | QDir::Hidden);
}

// An office this program started and let go of (a manual left for viewing)
// that then ends (its last window closed) is collected while the program
// runs on: no ended process of it stays behind, and its temporary folder
// goes. A folder left by an office that ended unseen (killed with the
// program that started it) goes at the next start; one of an office that
// runs stays.
TEST(WordOffice, AnOfficeLetGoOfIsCollectedWhenItEnds) {
  REQUIRE_OFFICE();
  QTemporaryDir profile, temp;
  const EnvironmentAs tmpdir({{"TMPDIR", QFile::encodeName(temp.path()).constData()}});
  const word::OfficeOptions options = testOptions(QStringLiteral("collected"), profile.path());
  qint64 pid = 0;
  {
    auto app = word::Application::attachOrStart(options);
    pid = app->processId();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(officeFolders(temp.path()).size(), 1) << "the office has a temporary folder of its own";
  } // let go of: it runs on
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
  ::kill(-static_cast<pid_t>(pid), SIGTERM); // it ends on its own, as when its last window is closed
  // Collected by the program itself: an ended process left uncollected
  // (a zombie) still answers kill().
  QElapsedTimer t;
  t.start();
  bool collected = false;
  while (!collected && t.elapsed() < 20000) {
    QCoreApplication::processEvents();
    collected = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    QThread::msleep(50);
  }
  EXPECT_TRUE(collected) << "the office's starter was left as an ended process of this program";
  EXPECT_EQ(officeFolders(temp.path()), QStringList()) << "the ended office's temporary folder stayed";

  // Folders of offices that went unseen: one whose process has ended (its
  // id perhaps used again since), and one of a process that runs.
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForFinished());
  const QString gone = temp.filePath(QStringLiteral("tovu-office-gone00"));
  const QString running = temp.filePath(QStringLiteral("tovu-office-runs00"));
  ASSERT_TRUE(QDir().mkpath(gone + QStringLiteral("/lu1234.tmp")));
  writeFile(gone + QStringLiteral("/.owner"), QByteArray::number(ended.processId()) + ":1");
  ASSERT_TRUE(QDir().mkpath(running));
  const QByteArray stat = readFile(QStringLiteral("/proc/self/stat"));
  writeFile(running + QStringLiteral("/.owner"),
            QByteArray::number(::getpid()) + ':' + stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19));
  // Another user's folder is theirs to remove, whatever its owner file says
  // (only the administrator can put one here to see that).
  const QString theirs = temp.filePath(QStringLiteral("tovu-office-their0"));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_TRUE(QDir().mkpath(theirs));
    writeFile(theirs + QStringLiteral("/.owner"), QByteArray::number(ended.processId()) + ":1");
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  }
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{app.get()};
  EXPECT_FALSE(QFileInfo::exists(gone)) << "a folder of an office that has gone was kept";
  EXPECT_TRUE(QFileInfo::exists(running)) << "a folder of a process that runs was removed";
  if (root)
    EXPECT_TRUE(QFileInfo::exists(theirs)) << "another user's folder was removed";
}

// A start that cannot work says why at once: a profile folder this user
// cannot write (one left by a run with another user's rights) or cannot
// make; with HOME unset the home folder comes from the user database; a
// temporary folder that is missing or no folder is replaced by one that
// works.
TEST(WordOffice, AStartThatCannotWorkSaysWhyAndOneThatCanWorks) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  const QString left = dir.filePath(QStringLiteral("left-by-another"));
  ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/user")));
  const QString file = dir.filePath(QStringLiteral("a-file"));
  writeFile(file, "not a folder");
  // Left by another user: as root, a folder of another user; else one
  // without the right to write.
  const bool root = ::geteuid() == 0;
  for (const QString &p : {left + QStringLiteral("/user"), left}) {
    if (root)
      ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
    else
      ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0555), 0);
  }
  const struct {
    QString profile;
    const char *says;
  } cases[] = {
      {left, root ? "belongs to" : "cannot be written by"},
      {file + QStringLiteral("/profile"), "is not a folder"},
  };
  for (const auto &c : cases) {
    word::OfficeOptions o = testOptions(QStringLiteral("profile"), c.profile);
    o.startTimeoutMs = 600000; // a start that waited for the office would show here
    try {
      word::Application::attachOrStart(o);
      ADD_FAILURE() << "started on " << c.profile.toStdString();
    } catch (const word::Error &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("The office cannot use its profile folder"))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
    }
  }
  ::chmod(QFile::encodeName(left).constData(), 0755);
  ::chmod(QFile::encodeName(left + QStringLiteral("/user")).constData(), 0755);

  {
    const EnvironmentAs noHome({{"HOME", nullptr}, {"XDG_CACHE_HOME", nullptr}});
    const passwd *me = ::getpwuid(::getuid());
    if (me && me->pw_dir && *me->pw_dir) {
      EXPECT_EQ(word::OfficeOptions::homeFolder(), QString::fromLocal8Bit(me->pw_dir));
      EXPECT_EQ(word::OfficeOptions::defaultProfileDir(),
                QDir::cleanPath(QString::fromLocal8Bit(me->pw_dir) + QStringLiteral("/.cache/tovu/office-profile")));
    }
  }

  // A template opened by an office whose TMPDIR cannot be used.
  const QString dot = convert(Office::instance().app(), dir.path(), QStringLiteral("template"),
                              fodt(para(QStringLiteral("Template text"))), QStringLiteral("dot"));
  for (const QString &tmp : {dir.filePath(QStringLiteral("missing")), file}) {
    SCOPED_TRACE(tmp.toStdString());
    const EnvironmentAs badTemp({{"TMPDIR", QFile::encodeName(tmp).constData()}});
    QTemporaryDir profile;
    auto app = word::Application::attachOrStart(testOptions(QStringLiteral("tmp"), profile.path()));
    const QuitAtTheEnd quitAtTheEnd{app.get()};
    std::shared_ptr<word::Document> doc;
    ASSERT_NO_THROW(doc = app->documents().add(dot));
    EXPECT_EQ(doc->text().trimmed(), QStringLiteral("Template text"));
    ASSERT_NO_THROW(doc->saveAs(dir.filePath(QStringLiteral("saved.doc"))));
  }

  // A temporary folder with no room left is found before the office needs
  // it: the next one that has room is used; with none, the start says what
  // is wrong with each, /var/tmp included.
  const QString full = dir.filePath(QStringLiteral("full"));
  ASSERT_TRUE(QDir().mkpath(full));
  const EnvironmentAs fullTemp({{"TMPDIR", QFile::encodeName(full).constData()}});
  {
    QTemporaryDir profile;
    word::OfficeOptions o = testOptions(QStringLiteral("full"), profile.path());
    o.freeSpace = [full](const QString &folder) { return folder == full ? qint64(4096) : qint64(1) << 40; };
    auto app = word::Application::attachOrStart(o);
    const QuitAtTheEnd quitAtTheEnd{app.get()};
    EXPECT_EQ(officeFolders(full), QStringList()) << "the office was given the full folder";
    auto doc = app->documents().add(dot);
    EXPECT_NO_THROW(doc->saveAs(dir.filePath(QStringLiteral("saved with a full TMPDIR.doc"))));
  }
  {
    QTemporaryDir profile;
    word::OfficeOptions o = testOptions(QStringLiteral("allfull"), profile.path());
    o.freeSpace = [](const QString &) { return qint64(0); };
    try {
      word::Application::attachOrStart(o);
      ADD_FAILURE() << "an office was started with every temporary folder full";
    } catch (const word::Error &e) {
      for (const QString &named : {QStringLiteral("TMPDIR (%1) is full").arg(full), QStringLiteral("/tmp is full"),
                                   QStringLiteral("/var/tmp is full")})
        EXPECT_TRUE(e.message().contains(named)) << e.message().toStdString();
    }
  }
}

// The helper behind an office that drops every connection: it listens on
// the office's pipe and closes each connection as soon as it has taken it,
// and, when told to, is at work meanwhile for a while, as an office starting
// or ending is (the file TOVU_TEST_DROP_BUSY names is written when that work
// is done). Does nothing in a test run of its own.
TEST(WordOfficeOtherProgram, DropsEveryConnection) {
  const QByteArray socketFile = qgetenv("TOVU_TEST_DROP_SOCKET");
  if (socketFile.isEmpty())
    GTEST_SKIP() << "run by the tests below as another program";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketFile.constData(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << std::strerror(errno);
  ASSERT_EQ(::listen(fd, 16), 0);
  if (const QString busy = qEnvironmentVariable("TOVU_TEST_DROP_BUSY"); !busy.isEmpty())
    std::thread([busy] {
      QElapsedTimer t;
      t.start();
      volatile quint64 work = 0;
      while (t.elapsed() < 8000)
        work = work + 1;
      writeFile(busy, "done");
    }).detach();
  writeFile(qEnvironmentVariable("TOVU_TEST_DROP_READY"), "ready");
  for (;;)
    if (const int c = ::accept(fd, nullptr, nullptr); c >= 0)
      ::close(c);
}

// An office of ours that takes each connection and drops it at once (seen
// under heavy load) is not taken for one still starting: attaching says so
// within moments, instead of waiting out the call limit, and no second
// office is started on its pipe. The office here is this test program run
// under the office's program name. One at work meanwhile (starting or
// ending on a busy machine) is waited for until it is idle.
TEST(WordOffice, AnOfficeThatDropsEveryConnectionIsSaidToDoSo) {
  REQUIRE_OFFICE(); // the connection is made by the office's own runtime
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "at work meanwhile" : "idle");
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("soffice.bin"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), fake));
    ASSERT_TRUE(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    word::OfficeOptions o = testOptions(QStringLiteral("drops"), dir.filePath(QStringLiteral("profile")));
    // Past these limits, without the cause found, the test ends in the wrong
    // message.
    o.callTimeoutMs = 20000;
    o.startTimeoutMs = 20000;
    const QString socketFile = word::detail::pipePath(o.pipeName);
    QProcess office;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVU_TEST_DROP_SOCKET"), socketFile);
    env.insert(QStringLiteral("TOVU_TEST_DROP_READY"), dir.filePath(QStringLiteral("ready")));
    const QString workDone = dir.filePath(QStringLiteral("work-done"));
    if (busy)
      env.insert(QStringLiteral("TOVU_TEST_DROP_BUSY"), workDone);
    office.setProcessEnvironment(env);
    office.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
    office.start(fake, {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.DropsEveryConnection")});
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(dir.filePath(QStringLiteral("ready"))) && t.elapsed() < 60000 &&
           office.state() != QProcess::NotRunning)
      QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ready")))) << office.readAll().toStdString();
    for (const bool mayStart : {false, true}) {
      if (busy && mayStart)
        break;
      SCOPED_TRACE(mayStart ? "attach or start" : "attach");
      try {
        if (mayStart)
          word::Application::attachOrStart(o)->quit();
        else
          word::Application::attach(o);
        ADD_FAILURE() << "reached an office that drops every connection";
      } catch (const word::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("drops it at once"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::number(office.processId()))) << e.message().toStdString();
        if (busy)
          EXPECT_TRUE(QFileInfo::exists(workDone)) << "an office at work was said to drop every connection";
      }
    }
    ::kill(static_cast<pid_t>(office.processId()), SIGKILL);
    office.waitForFinished();
    QFile::remove(socketFile);
  }
}

// The helper of the test below: starts an office and its part converter
// (a part of another kind goes in), says so, and waits to be killed. Does
// nothing in a test run of its own.
TEST(WordOfficeOtherProgram, StartsBothOfficesAndWaits) {
  const QString profile = qEnvironmentVariable("TOVU_TEST_STARTS_PROFILE");
  if (profile.isEmpty())
    GTEST_SKIP() << "run by the tests below as another program";
  auto app = word::Application::attachOrStart(testOptions(QStringLiteral("killed"), profile));
  const QString part = profile + QStringLiteral(".rtf");
  writeFile(part, rtfTopic(QStringLiteral("A part"), QStringLiteral("Part"), QStringLiteral("Its text.")));
  auto doc = app->documents().add();
  doc->selection().insertFile(part);
  writeFile(qEnvironmentVariable("TOVU_TEST_STARTS_READY"), "ready");
  for (;;)
    QThread::sleep(1);
}

// The office processes (starters included) that run on a profile inside
// `folder`.
static QList<qint64> officesIn(const QString &folder) {
  QList<qint64> found;
  const QByteArray wanted = "-env:UserInstallation=file://" + QFile::encodeName(folder);
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!pid.at(0).isDigit() || !f.open(QIODevice::ReadOnly))
      continue;
    for (const QByteArray &arg : f.readAll().split('\0'))
      if (arg.startsWith(wanted))
        found << pid.toLongLong();
  }
  return found;
}

// A program killed while it works (kill -9: nothing of it runs on) takes
// both its offices with it, the compiling office and the part converter,
// soon after, and their temporary folders.
TEST(WordOffice, TheOfficesOfAKilledProgramEndWithItAndTheirFolders) {
  REQUIRE_OFFICE();
  QTemporaryDir dir, temp;
  const QString profile = dir.filePath(QStringLiteral("profile"));
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TMPDIR"), temp.path());
  env.insert(QStringLiteral("TOVU_TEST_STARTS_PROFILE"), profile);
  env.insert(QStringLiteral("TOVU_TEST_STARTS_READY"), dir.filePath(QStringLiteral("ready")));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
  program.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.StartsBothOfficesAndWaits")});
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(dir.filePath(QStringLiteral("ready"))) && t.elapsed() < 300000 &&
         program.state() != QProcess::NotRunning)
    QThread::msleep(100);
  const QList<qint64> offices = officesIn(profile);
  const auto end = qScopeGuard([&, pid = program.processId()] {
    for (qint64 office : officesIn(profile))
      ::kill(static_cast<pid_t>(office), SIGKILL);
    // The pipes' files that offices ended at once leave behind.
    const passwd *me = ::getpwuid(::getuid());
    for (const QString &dir : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")})
      for (const QString &suffix : {QString(), QStringLiteral("-parts")})
        QFile::remove(QStringLiteral("%1/OSL_PIPE_%2tovu-test-killed-%3%4")
                          .arg(dir, me ? QStringLiteral("%1_").arg(::getuid()) : QString())
                          .arg(pid)
                          .arg(suffix));
  });
  ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("ready")))) << program.readAll().toStdString();
  ASSERT_EQ(officeFolders(temp.path()).size(), 2) << "each office has a folder of its own";
  ASSERT_GE(offices.size(), 2) << "the office and its part converter run";

  ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
  program.waitForFinished();
  t.restart();
  while ((!officesIn(profile).isEmpty() || !officeFolders(temp.path()).isEmpty()) && t.elapsed() < 60000)
    QThread::msleep(100);
  EXPECT_EQ(officesIn(profile), QList<qint64>()) << "an office ran on after the program that started it was killed";
  EXPECT_EQ(officeFolders(temp.path()), QStringList()) << "an office's temporary folder stayed";
}
