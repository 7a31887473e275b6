// The office's life beside other programs and conditions of the system:
// the work of another program in the same office, one left by a program
// that was killed, an office let go of that ends, and a start that cannot
// work saying why at once.
#include "tests/platform/word/WordTestSupport.h"
#include "tests/support/EnvironmentAs.h"
#include "tests/support/OtherOfficeProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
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
  if (qEnvironmentVariable("TOVU_TEST_OTHER_SHOWS") == QLatin1String("1")) {
    auto shown = app->documents().add();
    shown->selection().insertAfter(OtherOfficeProgram::kShown);
    shown->setVisible(true);
  }
  writeFile(ready, "ready");
  for (;;)
    QThread::sleep(1);
}

// A hidden document of another program that still runs is its work: listed,
// but held by it, and the office is not idle. Once that program is killed,
// the next attach closes the document it left, unsaved, so that no one sees
// it; a document it had shown is the user's and stays.
TEST(WordOffice, TheWorkOfAKilledProgramIsClosedOnAttachAndARunningOnesIsKept) {
  REQUIRE_OFFICE();
  QTemporaryDir profile, folder;
  const word::OfficeOptions options = testOptions(QStringLiteral("others"), profile.path());
  auto office = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{office.get()};
  OtherOfficeProgram other(QCoreApplication::applicationFilePath(), options, folder.path(), true);
  ASSERT_TRUE(other.ready());

  {
    auto app = word::Application::attach(options);
    ASSERT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 1) << "a running program's work is not closed";
    for (const auto &d : app->documents().all())
      if (d->text().contains(OtherOfficeProgram::kHidden)) {
        EXPECT_TRUE(d->heldByAnotherProgram());
        EXPECT_FALSE(d->isVisible());
      } else if (d->text().contains(OtherOfficeProgram::kShown)) {
        EXPECT_FALSE(d->heldByAnotherProgram()) << "a document shown is the user's";
      }
    auto mine = app->documents().add();
    EXPECT_FALSE(mine->heldByAnotherProgram()) << "this program's own work";
    mine->close();
    EXPECT_FALSE(app->isIdle());
  }

  other.kill();
  auto app = word::Application::attach(options);
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 0) << "the killed program's hidden work was left in the office";
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kShown), 1) << "a shown document is the user's and stays";
  for (const auto &d : app->documents().all())
    d->close();
  EXPECT_TRUE(app->isIdle());
}

// An office this program started and let go of (a manual left for viewing)
// that then ends (its last window closed) is collected while the program
// runs on: no ended process of it stays behind.
TEST(WordOffice, AnOfficeLetGoOfIsCollectedWhenItEnds) {
  REQUIRE_OFFICE();
  QTemporaryDir profile;
  const word::OfficeOptions options = testOptions(QStringLiteral("collected"), profile.path());
  qint64 pid = 0;
  {
    auto app = word::Application::attachOrStart(options);
    pid = app->processId();
    ASSERT_GT(pid, 0);
  } // let go of: it runs on
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), 0), 0);
  ::kill(-static_cast<pid_t>(pid), SIGTERM); // it ends on its own, as when its last window is closed
  QElapsedTimer t;
  t.start();
  bool collected = false;
  while (!collected && t.elapsed() < 20000) {
    QCoreApplication::processEvents();
    int status = 0;
    collected = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) < 0 && errno == ECHILD;
    QThread::msleep(50);
  }
  EXPECT_TRUE(collected) << "the office's starter was left as an ended process of this program";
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
}
