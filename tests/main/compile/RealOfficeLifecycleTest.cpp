// What View, Return and Exit leave of the real office from one Build to the
// next, and beside another Tovu working in the same office.
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <cerrno>

#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/shell/MainWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Import.h"
#include "platform/word/Word.h"
#include "tests/support/OtherOfficeProgram.h"
#include "tests/support/TestOffice.h"
#include "tests/support/TempRegistry.h"

namespace {

class RealOfficeLifecycle : public ::testing::Test {
protected:
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  word::OfficeOptions options;
  std::unique_ptr<MainWindow> w;

  void SetUp() override {
    if (word::OfficeOptions::findProgram().isEmpty())
      GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    ASSERT_TRUE(reg::importSettingsFile(QStringLiteral(TOVU_BIN_DIR "/../demo/demo.gvs")).ok);
    options = testOptions(QStringLiteral("lifecycle"), profile.path());
    DCEModule::setDriverFactory([this] { return std::make_unique<OfficeDriver>(options); });
    MainWindow::setProgramEnder([] {});
    w = std::make_unique<MainWindow>();
    ASSERT_TRUE(w->Load());
  }
  void TearDown() override {
    try {
      word::Application::attach(options)->quit();
    } catch (const word::Error &) {
    }
    DCEModule::setDriverFactory(nullptr);
    MainWindow::setProgramEnder(nullptr);
  }

  // A Build of two topics into `name`; returns the office's process when
  // this Build started it.
  qint64 build(const QString &name, bool saves = true) {
    w->Check[0]->click();
    w->Check[1]->click();
    w->OutputDocument->setText(out.filePath(name));
    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    EXPECT_EQ(DCEModule::LastOutcome.saved, saves) << DCEModule::LastOutcome.error.toStdString();
    auto *driver = dynamic_cast<OfficeDriver *>(DCEModule::WordApp.get());
    return driver && driver->application() ? driver->application()->processId() : 0;
  }

  bool officeRuns() {
    try {
      word::Application::attach(options);
      return true;
    } catch (const word::Error &) {
      return false;
    }
  }
};

bool gone(qint64 pid) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 20000) {
    QCoreApplication::processEvents();
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      return true;
    QThread::msleep(50);
  }
  return false;
}

// Build, View, Build again to the same name, Return: the viewed manual (no
// change made to it) is the earlier file, closed before the save; the new
// one is closed by Return, and the office, left with nothing, ends. A viewed
// manual the user has changed is never closed: it and its office stay.
TEST_F(RealOfficeLifecycle, BuildViewBuildReturnLeavesNoOffice) {
  const qint64 pid = build(QStringLiteral("manual.doc"));
  ASSERT_GT(pid, 0);
  DCEWindow::instance().ViewProduct();
  build(QStringLiteral("manual.doc"));
  DCEWindow::instance().CloseAndReturn();
  EXPECT_TRUE(gone(pid)) << "the office was left running with nothing in it";
  EXPECT_FALSE(officeRuns());
  EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("manual.doc"))));

  // The viewed manual is the file itself. The user changes it; the next
  // Build to that name is refused and says why, the file stays as it was,
  // and the viewed manual stays open, with the change, and the office with
  // it.
  build(QStringLiteral("manual.doc"));
  DCEWindow::instance().ViewProduct();
  {
    auto app = word::Application::attach(options);
    ASSERT_EQ(app->documents().count(), 1);
    EXPECT_EQ(app->documents().item(1)->fullName(), out.filePath(QStringLiteral("manual.doc")));
    app->documents().item(1)->selection().insertAfter(QStringLiteral("The user's own words. "));
  }
  QFile saved(out.filePath(QStringLiteral("manual.doc")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray before = saved.readAll();
  saved.close();
  build(QStringLiteral("manual.doc"), false);
  EXPECT_TRUE(DCEModule::LastOutcome.error.contains(QStringLiteral("changes that are not saved")))
      << DCEModule::LastOutcome.error.toStdString();
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), before);
  DCEWindow::instance().CloseAndReturn();
  ASSERT_TRUE(officeRuns());
  auto app = word::Application::attach(options);
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, QStringLiteral("The user's own words.")), 1);
  EXPECT_EQ(app->documents().count(), 1);
}

// Two Tovus in one office: this one started it, the other builds there
// (its manual hidden, half-built) and views a manual of its own. This
// one's View shows its own manual alone, and its Return closes its own
// manual and does not end the office that still holds the other's work.
// Once the other is killed, the next Build closes its half-built manual
// before anything is shown, and that manual never reaches the user.
TEST_F(RealOfficeLifecycle, TwoProgramsInOneOfficeEachTouchOnlyTheirOwn) {
  const qint64 pid = build(QStringLiteral("mine.doc"));
  ASSERT_GT(pid, 0);
  QTemporaryDir folder;
  OtherOfficeProgram other(QStringLiteral(TOVU_BIN_DIR "/word_tests"), options, folder.path(), true);
  ASSERT_TRUE(other.ready());

  const auto otherHidden = [&] {
    auto app = word::Application::attach(options);
    for (const auto &d : app->documents().all())
      if (d->text().contains(OtherOfficeProgram::kHidden))
        return !d->isVisible();
    return false;
  };
  DCEWindow::instance().ViewProduct();
  EXPECT_TRUE(otherHidden()) << "View showed the other Tovu's half-built manual";

  build(QStringLiteral("mine 2.doc"));
  DCEWindow::instance().CloseAndReturn();
  ASSERT_TRUE(officeRuns()) << "Return ended the office that holds the other Tovu's work";
  {
    auto app = word::Application::attach(options);
    EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 1);
    EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kShown), 1);
    EXPECT_TRUE(otherHidden());
    int mine = 0;
    for (const auto &d : app->documents().all())
      mine += d->fullName() == out.filePath(QStringLiteral("mine.doc"));
    EXPECT_EQ(mine, 1) << "this Tovu's viewed manual stays";
  }

  other.kill();
  const qint64 third = build(QStringLiteral("mine 3.doc"));
  DCEWindow::instance().ViewProduct();
  auto app = word::Application::attach(options);
  EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kHidden), 0) << "a killed Tovu's half-built manual was kept";
  // Right after the other was killed, the office (headless: it shows no
  // one anything) may take each connection and drop it, for good (seen on a
  // busy machine); the Build then ends it and starts another, in which
  // nothing of the killed Tovu is. Else the manual it had shown stays.
  if (third == pid)
    EXPECT_EQ(OtherOfficeProgram::documentsWith(*app, OtherOfficeProgram::kShown), 1) << "a manual it had shown is the user's";
  else
    EXPECT_GT(third, 0) << "the Build did not start an office in place of the one that dropped every connection";
}

// A Build to the name of a manual another Tovu still holds is refused
// before the compile starts (nothing is made in the office), naming that
// Tovu and its process; the other's file stays as it was.
TEST_F(RealOfficeLifecycle, ANameAnotherTovuHoldsIsRefusedBeforeTheCompile) {
  ASSERT_GT(build(QStringLiteral("mine.doc")), 0);
  DCEWindow::instance().CloseAndReturn();
  QTemporaryDir folder;
  const QString held = out.filePath(QStringLiteral("held.doc"));
  {
    auto app = word::Application::attachOrStart(options);
    OtherOfficeProgram other(QStringLiteral(TOVU_BIN_DIR "/word_tests"), options, folder.path(), false, held);
    ASSERT_TRUE(other.ready());
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const int documents = app->documents().count();
    build(QStringLiteral("held.doc"), false);
    EXPECT_EQ(DCEModule::LastOutcome.error,
              QStringLiteral("The manual was not built, as it could not be saved as %1: the file is locked, open in "
                             "another Tovu of yours (process %2) that is still working on it.")
                  .arg(held)
                  .arg(other.processId()));
    EXPECT_EQ(app->documents().count(), documents) << "the compile started";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    DCEWindow::instance().CloseAndReturn();
  }
}

// View never ends in nothing: when the saved file cannot be opened (moved
// away before View, or a name too long for the office's lock file beside
// it) the Build's manual is shown, to be saved elsewhere, and View says so;
// when the office has lost the manual, View says there is none and no idle
// office is left behind.
TEST_F(RealOfficeLifecycle, ViewShowsTheSavedManualOrTheBuildsOrSaysWhy) {
  // The office's lock file ".~lock.<name>#" leaves room for a name of 247
  // bytes at most.
  const QString longest = QString(243, QLatin1Char('m')) + QStringLiteral(".doc");
  const QString tooLong = QString(244, QLatin1Char('m')) + QStringLiteral(".doc");
  const struct {
    const char *what;
    QString name;
    std::function<void(const QString &saved)> meanwhile;
    const char *says; // empty: nothing said
    bool shown;       // a manual is shown afterwards
  } cases[] = {
      {"the file as saved", QStringLiteral("viewed.doc"), [](const QString &) {}, "", true},
      {"the file moved away", QStringLiteral("moved.doc"),
       [this](const QString &saved) { QFile::rename(saved, out.filePath(QStringLiteral("elsewhere.doc"))); },
       "The saved manual %1 could not be opened (the file does not exist). The manual is shown as it was built: "
       "save it from the word processor where you want it.",
       true},
      {"a name of 247 bytes", longest, [](const QString &) {}, "", true},
      {"a name of 248 bytes", tooLong, [](const QString &) {}, "too long", true},
      {"the manual closed in the office", QStringLiteral("closed.doc"),
       [this](const QString &) {
         // By another program: a second connection of this one would share
         // the office's objects with the Build's.
         QProcess other;
         QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
         env.insert(QStringLiteral("TOVU_TEST_CLOSE_PIPE"), options.pipeName);
         env.insert(QStringLiteral("TOVU_TEST_CLOSE_PROFILE"), options.profileDir);
         other.setProcessEnvironment(env);
         other.setProcessChannelMode(QProcess::MergedChannels);
         other.start(QStringLiteral(TOVU_BIN_DIR "/word_tests"),
                     {QStringLiteral("--gtest_filter=WordOfficeOtherProgram.ClosesEveryDocument")});
         ASSERT_TRUE(other.waitForFinished(180000));
         ASSERT_EQ(other.exitCode(), 0) << other.readAll().toStdString();
       },
       "", true},
      {"the manual closed by the Build itself", QStringLiteral("gone.doc"),
       [](const QString &) {
         auto *driver = dynamic_cast<OfficeDriver *>(DCEModule::WordApp.get());
         ASSERT_TRUE(driver);
         driver->closeManual();
       },
       "There is no manual to show: the word processor no longer has it open.", false},
      {"the manual lost with the office", QStringLiteral("lost.doc"),
       [](const QString &) {
         auto *driver = dynamic_cast<OfficeDriver *>(DCEModule::WordApp.get());
         ASSERT_TRUE(driver && driver->application());
         ::kill(-static_cast<pid_t>(driver->application()->processId()), SIGKILL);
       },
       "There is no manual to show", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    build(c.name);
    const QString saved = out.filePath(c.name);
    ASSERT_TRUE(QFile::exists(saved));
    c.meanwhile(saved);
    dialogs::clearShown();
    DCEWindow::instance().ViewProduct();
    const auto said = script.shown();
    if (*c.says) {
      ASSERT_EQ(said.size(), 1) << "View said nothing";
      const QString says = QString::fromUtf8(c.says).replace(QStringLiteral("%1"), saved);
      EXPECT_TRUE(said[0].text.contains(says)) << said[0].text.toStdString();
    } else {
      EXPECT_TRUE(said.isEmpty()) << said.value(0).text.toStdString();
    }
    if (!c.shown) {
      EXPECT_FALSE(officeRuns()) << "an office with nothing in it was left running";
      continue;
    }
    ASSERT_TRUE(officeRuns());
    auto app = word::Application::attach(options);
    int shown = 0;
    for (const auto &d : app->documents().all()) {
      shown += d->isVisible() && !d->text().isEmpty();
      if (d->isVisible() && !*c.says)
        EXPECT_EQ(d->fullName(), saved) << "the saved file itself is shown";
    }
    EXPECT_EQ(shown, 1) << "no manual was shown";
    for (const auto &d : app->documents().all())
      d->close();
    app->quit();
  }
}

} // namespace
