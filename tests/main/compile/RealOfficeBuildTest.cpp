// One whole Build of the demo Product against the real office, read back
// from the saved Word document.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/ImageButton.h"
#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Import.h"
#include "platform/word/Word.h"
#include "tests/support/EnvironmentAs.h"
#include "tests/support/Files.h"
#include "tests/support/SignalledOffice.h"
#include "tests/support/TestOffice.h"
#include "tests/support/TempRegistry.h"

namespace {

// Whether the last compile started its office (not attached to a running one).
bool officeStartedHere() {
  auto *driver = dynamic_cast<OfficeDriver *>(DCEModule::WordApp.get());
  return driver && driver->application() && driver->application()->startedHere();
}


const QString kDemoSettings = QStringLiteral(TOVU_BIN_DIR "/../demo/demo.gvs");

// How many sections of a Word document carry a section property with a
// one-byte value: its two-byte code (low byte first) and the value, as the
// file stores them. A property at its default value is not written.
int sectionsWith(const QString &path, const char *codeAndValueHex) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? int(f.readAll().count(QByteArray::fromHex(codeAndValueHex))) : -1;
}
// Sections that start on an odd page: the break code (0x3009) 4; a section
// that starts on the next page has the default code 2.
int oddPageSectionStarts(const QString &path) { return sectionsWith(path, "093004"); }
// Sections whose pages are centred vertically: the vertical alignment
// (0x301A) 1.
int verticallyCentredSections(const QString &path) { return sectionsWith(path, "1a3001"); }

// The first two topics and nothing optional.
void chooseTwoTopicsAlone(MainWindow &w) {
  w.Check[0]->click();
  w.Check[1]->click();
  for (QCheckBox *box : {w.CoverPage, w.CourseBrief, w.TOC, w.Conclusion, w.SmartFieldChk})
    box->setChecked(false);
  for (int n = 1; n <= 10; ++n)
    w.UserDef[n]->setChecked(false);
}

// Position of `needle` in `text` after `from`, or -1.
qsizetype after(const QString &text, const QString &needle, qsizetype from) {
  return from < 0 ? -1 : text.indexOf(needle, from);
}

TEST(RealOfficeBuild, DemoManualHasEveryPartInOrder) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  ASSERT_TRUE(QFile::exists(kDemoSettings)) << "the demo settings are made by the build";

  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  const word::OfficeOptions options = testOptions(QStringLiteral("build"), profile.path());
  DCEModule::setDriverFactory([&] { return std::make_unique<OfficeDriver>(options); });
  MainWindow::setProgramEnder([] {});

  MainWindow w;
  ASSERT_TRUE(w.Load());
  w.SelectAll->click(); // every topic
  w.UserDef[3]->setChecked(true); // the Warranty, after the conclusion
  w.SmartFieldChk->setChecked(true);
  SmartFieldModule::Fields = {{QStringLiteral("<!Customer Name!>"), QStringLiteral("ACME Coffee & Co.")},
                              {QStringLiteral("<!Trainer Name!>"), QStringLiteral("Ada \\ Lovelace")},
                              {QStringLiteral("<!Training Date!>"), QStringLiteral("1 March 2027")}};
  const QString manual = out.filePath(QStringLiteral("Demo Manual.doc"));
  w.OutputDocument->setText(manual);

  DCEWindow &compiling = DCEWindow::instance();
  compiling.show();
  compiling.initDCEModule();
  EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  EXPECT_TRUE(DCEModule::LastOutcome.leftOut.isEmpty())
      << DCEModule::LastOutcome.leftOut.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(officeStartedHere());
  compiling.CloseAndReturn(); // quits the office the compile started
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);
  ASSERT_TRUE(QFile::exists(manual));

  // Odd-page breaks behind the cover, the section at position 0, the summary
  // and the contents, and before and behind the section at position 4;
  // next-page breaks behind the twelve topics and the section at position 3.
  EXPECT_EQ(oddPageSectionStarts(manual), 6);
  // The cover's section alone is centred on its page.
  EXPECT_EQ(verticallyCentredSections(manual), 1);

  // Read the manual back.
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{app.get()};
  auto doc = app->documents().open(manual, true);
  const QString text = doc->text();

  // Parts in their order: cover, section at position 0, summary, contents,
  // topics, section at position 3, conclusion, section at position 4.
  qsizetype at = text.indexOf(QStringLiteral("Operator Manual"));
  for (const char *part : {"Brewmaster 3000 Operator Manual", "Brewmaster 3000 Operator Training", "About This Manual",
                           "Content Summary", "Contents", "Welcome", "Safety Instructions", "Descaling",
                           "Troubleshooting", "Quick Reference Card", "Conclusion", "Warranty"}) {
    const qsizetype next = after(text, QString::fromUtf8(part), at);
    EXPECT_GE(next, 0) << "missing or out of order: " << part;
    if (next >= 0)
      at = next;
  }

  // Both topic lists: every topic name after the summary's and the
  // conclusion's lead-in, one per line.
  const qsizetype summary = text.indexOf(QStringLiteral("This manual covers the following topics:"));
  const qsizetype conclusion = text.indexOf(QStringLiteral("You have covered:"));
  ASSERT_GE(summary, 0);
  ASSERT_GE(conclusion, 0);
  const QStringList topics = MainWindowViewModule::TopicData.names;
  ASSERT_EQ(topics.size(), 12);
  EXPECT_GE(after(text, topics.join(QLatin1Char('\n')), summary), 0);
  EXPECT_GE(after(text, topics.join(QLatin1Char('\n')), conclusion), 0);

  // SmartFields replaced in the body, the headers and the footers.
  QStringList left;
  if (text.contains(QStringLiteral("<!")))
    left << QStringLiteral("main text: ") + text.mid(text.indexOf(QStringLiteral("<!")) - 40, 80);
  for (const word::Story &s : doc->stories())
    if (s.text().contains(QStringLiteral("<!")))
      left << QStringLiteral("story %1: %2").arg(int(s.type())).arg(s.text().left(200));
  EXPECT_TRUE(left.isEmpty()) << "SmartFields were left: " << left.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("ACME Coffee & Co.")));
  bool headerReplaced = false, footerReplaced = false;
  for (const word::Story &s : doc->stories()) {
    const int type = int(s.type());
    if (type >= 6 && type <= 11) {
      headerReplaced |= s.text().contains(QStringLiteral("prepared for ACME Coffee & Co."));
      footerReplaced |= s.text().contains(QStringLiteral("Trainer: Ada \\ Lovelace"));
    }
  }
  EXPECT_TRUE(headerReplaced);
  EXPECT_TRUE(footerReplaced);

  // The table of contents lists every topic heading with its page.
  ASSERT_GE(doc->tablesOfContentsCount(), 1);
  const QString toc = doc->tableOfContents(1).text();
  for (const QString &t : topics)
    EXPECT_TRUE(toc.contains(QRegularExpression(QRegularExpression::escape(t) + QStringLiteral("\\t\\d+"))))
        << "not in the contents: " << t.toStdString() << "\n" << toc.toStdString();
  doc->close();
}

} // namespace

namespace {

// An office already running with a document of its own: the compile works on
// the manual alone, and Return closes the manual and leaves the rest.
TEST(RealOfficeBuild, AnotherOpenDocumentIsLeftAlone) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  ASSERT_TRUE(QFile::exists(kDemoSettings));

  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  const word::OfficeOptions options = testOptions(QStringLiteral("build"), profile.path());

  // The document someone left open: a copy of a topic.
  const QString theirs = out.filePath(QStringLiteral("theirs.doc"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TOVU_BIN_DIR "/../demo/docs/topics/01-welcome.doc"), theirs));
  auto office = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{office.get()};
  auto open = office->documents().open(theirs);
  const QString before = open->text();

  DCEModule::setDriverFactory([&] { return std::make_unique<OfficeDriver>(options); });
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());
  chooseTwoTopicsAlone(w);
  const QString manual = out.filePath(QStringLiteral("small.doc"));
  w.OutputDocument->setText(manual);

  DCEWindow &compiling = DCEWindow::instance();
  compiling.show();
  compiling.initDCEModule();
  EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  EXPECT_FALSE(officeStartedHere()); // attached to the running office
  // View leaves the manual open in the office, as the saved file itself.
  compiling.ViewProduct();
  const auto named = [&] {
    int n = 0;
    for (const auto &doc : office->documents().all())
      n += doc->fullName() == manual;
    return n;
  };
  EXPECT_EQ(named(), 1) << "the manual left open is the saved file";

  // The next Build to the same name closes that earlier manual first.
  chooseTwoTopicsAlone(w);
  w.OutputDocument->setText(manual);
  compiling.show();
  compiling.initDCEModule();
  EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  EXPECT_EQ(named(), 1) << "the earlier manual was closed before the save";
  compiling.CloseAndReturn();
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);

  ASSERT_TRUE(office->isConnected()); // not quit: it was not started by the compile
  ASSERT_TRUE(open->isOpen());
  EXPECT_EQ(open->text(), before);
  for (const auto &doc : office->documents().all())
    EXPECT_NE(doc->fullName(), manual) << "the manual was left open";
  EXPECT_TRUE(QFile::exists(manual));
  open->close();
}

} // namespace

namespace {

// Signals the office when the topic `at` is about to go in, as long as
// `times` is above 0 (counted down by every driver of the compile). The
// insert begins once the signal has taken hold, so that the office is gone
// or stopped from that insert's first call on.
class SignallingDriver : public OfficeDriver {
public:
  SignallingDriver(const word::OfficeOptions &o, QString at, int signal, int &times)
      : OfficeDriver(o), at_(std::move(at)), signal_(signal), times_(times) {}
  QStringList insertFile(const QString &path) override {
    if (path == at_ && application() && times_ > 0) {
      --times_;
      signalOfficeAndWait(static_cast<pid_t>(application()->processId()), signal_);
    }
    return OfficeDriver::insertFile(path);
  }

private:
  QString at_;
  int signal_;
  int &times_;
};

// An office that is killed or stopped from outside in the middle of a Build
// ends it "Failed" with that cause, at once, with no list of places said to
// be missing and no topic blamed for it (a stopped one is ended, well within
// the call's time limit).
TEST(RealOfficeBuild, AnOfficeKilledOrStoppedMidwayEndsTheBuildWithTheCause) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  word::OfficeOptions options = testOptions(QStringLiteral("build"), profile.path());
  options.callTimeoutMs = 20000; // a stopped office is found long before this
  options.stoppedLimitMs = 500;
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());

  const struct {
    int signal;
    const char *cause;
  } cases[] = {{SIGSTOP, "stopped from outside"}, {SIGKILL, "closed"}};
  for (const auto &c : cases) {
    int times = 1;
    DCEModule::setDriverFactory([&] {
      return std::make_unique<SignallingDriver>(options, MainWindowViewModule::TopicData.paths.value(1), c.signal,
                                                times);
    });
    w.Check[0]->click();
    w.Check[1]->click();
    w.Check[2]->click();
    const QString manual = out.filePath(QStringLiteral("never.doc"));
    w.OutputDocument->setText(manual);
    script.shown();
    dialogs::clearShown();

    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    EXPECT_EQ(compiling.Label1->text(), QStringLiteral("Failed"));
    EXPECT_FALSE(DCEModule::LastOutcome.saved);
    EXPECT_TRUE(DCEModule::LastOutcome.error.contains(QLatin1String(c.cause)))
        << DCEModule::LastOutcome.error.toStdString();
    EXPECT_FALSE(DCEModule::LastOutcome.leftOut.join(' ').contains(QStringLiteral("missing")))
        << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
    EXPECT_FALSE(DCEModule::LastOutcome.leftOut.join(' ').contains(QStringLiteral("left out")))
        << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(manual));
    EXPECT_TRUE(compiling.ReturnBtn->isVisible());
    compiling.CloseAndReturn(); // the office is gone: nothing to quit
  }
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);
}

// An office that crashes while a topic goes in (it aborts) is started afresh
// and the manual built again; when it crashes on that topic again, the topic
// is left out and named, and the manual is built once more without it, with
// the topics on either side of it, and saved.
TEST(RealOfficeBuild, AnOfficeThatCrashesMidwayIsStartedAgainOnce) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  const word::OfficeOptions options = testOptions(QStringLiteral("build"), profile.path());
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());

  for (int crashes : {1, 2}) {
    SCOPED_TRACE(crashes);
    int times = crashes;
    DCEModule::setDriverFactory([&] {
      return std::make_unique<SignallingDriver>(options, MainWindowViewModule::TopicData.paths.value(1), SIGABRT,
                                                times);
    });
    chooseTwoTopicsAlone(w);
    w.Check[2]->click();
    const QString manual = out.filePath(QStringLiteral("crash-%1.doc").arg(crashes));
    w.OutputDocument->setText(manual);

    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    EXPECT_EQ(times, 0);
    if (crashes == 1) {
      EXPECT_EQ(compiling.Label1->text(), QStringLiteral("Completed")) << DCEModule::LastOutcome.error.toStdString();
      EXPECT_TRUE(DCEModule::LastOutcome.saved);
      EXPECT_TRUE(DCEModule::LastOutcome.leftOut.isEmpty())
          << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
      EXPECT_TRUE(QFile::exists(manual));
      EXPECT_TRUE(officeStartedHere());
    } else {
      EXPECT_EQ(compiling.Label1->text(), QStringLiteral("Completed")) << DCEModule::LastOutcome.error.toStdString();
      EXPECT_EQ(DCEModule::LastOutcome.leftOut,
                QStringList{QStringLiteral("The topic (%1) was left out: the office closed while inserting it")
                                .arg(MainWindowViewModule::TopicData.paths.value(1))});
      ASSERT_TRUE(QFile::exists(manual));
      // The topics on either side of it are in the manual, in order.
      auto reader = word::Application::attachOrStart(options);
      auto saved = reader->documents().open(manual, true);
      const QString text = saved->text();
      saved->close();
      reader.reset();
      const qsizetype one = text.indexOf(MainWindowViewModule::TopicData.names.value(0));
      const qsizetype three = text.indexOf(MainWindowViewModule::TopicData.names.value(2));
      EXPECT_GE(one, 0) << text.toStdString();
      EXPECT_GT(three, one) << text.toStdString();
      EXPECT_LT(text.indexOf(MainWindowViewModule::TopicData.names.value(1)), 0) << text.toStdString();
    }
    compiling.CloseAndReturn(); // quits the office the compile started, if any
  }
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);
}

// Aborts the office whenever the manual is about to be saved, as long as
// `times` is above 0: a crash outside any insert.
class CrashingAtSaveDriver : public OfficeDriver {
public:
  CrashingAtSaveDriver(const word::OfficeOptions &o, int &times) : OfficeDriver(o), times_(times) {}
  void saveAs(const QString &path) override {
    if (application() && times_ > 0) {
      --times_;
      signalOfficeAndWait(static_cast<pid_t>(application()->processId()), SIGABRT);
    }
    OfficeDriver::saveAs(path);
  }

private:
  int &times_;
};

// An office that crashes outside any insert is started afresh and the
// manual built again, once: when it crashes again the Build ends "Failed"
// and says so, and the office is not started a third time.
TEST(RealOfficeBuild, AnOfficeThatCrashesOutsideAnInsertIsStartedAgainOnce) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  const word::OfficeOptions options = testOptions(QStringLiteral("crashes"), profile.path());
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());
  for (int crashes : {1, 3}) {
    SCOPED_TRACE(crashes);
    int times = crashes;
    DCEModule::setDriverFactory([&] { return std::make_unique<CrashingAtSaveDriver>(options, times); });
    chooseTwoTopicsAlone(w);
    const QString manual = out.filePath(QStringLiteral("crash-%1.doc").arg(crashes));
    w.OutputDocument->setText(manual);
    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    if (crashes == 1) {
      EXPECT_EQ(compiling.Label1->text(), QStringLiteral("Completed")) << DCEModule::LastOutcome.error.toStdString();
      EXPECT_TRUE(QFile::exists(manual));
      EXPECT_EQ(times, 0);
    } else {
      EXPECT_EQ(compiling.Label1->text(), QStringLiteral("Failed"));
      EXPECT_TRUE(DCEModule::LastOutcome.error.contains(QStringLiteral("closed twice")))
          << DCEModule::LastOutcome.error.toStdString();
      EXPECT_FALSE(QFile::exists(manual));
      EXPECT_EQ(times, 1) << "the office was started again after its second crash";
    }
    compiling.CloseAndReturn();
  }
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);
}

} // namespace

namespace {

// An account reached by su, ssh or cron often has no locale (the POSIX one),
// and the office started from it still writes names in any script: the
// manual is saved under its own name and nothing else, and a name the
// office refuses (too long once written as UTF-8) leaves no file behind
// under any name.
TEST(RealOfficeBuild, AnOfficeStartedWithoutALocaleSavesNamesInAnyScript) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TempRegistry store;
  dialogs::Script script;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());

  const QString name = QStringLiteral("Kaffeeröster O'Brien – Ωμέγα 取扱説明書.doc");
  const QString tooLong = QString(130, QChar(0xF6)) + QStringLiteral(".doc"); // 264 bytes as UTF-8
  const std::initializer_list<std::pair<const char *, const char *>> locales[] = {
      {{"LANG", "C"}, {"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}},
      {{"LANG", nullptr}, {"LC_ALL", "POSIX"}, {"LC_CTYPE", nullptr}},
  };
  for (const auto &locale : locales) {
    SCOPED_TRACE(locale.begin()->second ? "LANG=C" : "LC_ALL=POSIX");
    const EnvironmentAs environment(locale);
    QTemporaryDir profile, out;
    const word::OfficeOptions options = testOptions(QStringLiteral("locale"), profile.path());
    DCEModule::setDriverFactory([&] { return std::make_unique<OfficeDriver>(options); });
    DCEWindow &compiling = DCEWindow::instance();
    const auto build = [&](const QString &output) {
      chooseTwoTopicsAlone(w);
      w.OutputDocument->setText(out.filePath(output));
      compiling.show();
      compiling.initDCEModule();
      compiling.CloseAndReturn(); // quits the office the compile started
    };
    const auto everything = [&] { return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };

    build(name);
    EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    EXPECT_EQ(everything(), QStringList{name});
    EXPECT_TRUE(readFile(out.filePath(name)).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));

    build(tooLong);
    EXPECT_FALSE(DCEModule::LastOutcome.saved);
    EXPECT_TRUE(DCEModule::LastOutcome.error.contains(QStringLiteral("could not be saved")))
        << DCEModule::LastOutcome.error.toStdString();
    EXPECT_EQ(everything(), QStringList{name}) << "the refused save left a file behind";
  }
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);
}

// A template, a cover page or a topic that is there but is no file (a named
// pipe) is named for what it is, and the Build does not wait on it.
TEST(RealOfficeBuild, APartThatIsNoFileIsNamedForWhatItIs) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  ASSERT_TRUE(reg::importSettingsFile(kDemoSettings).ok);
  const word::OfficeOptions options = testOptions(QStringLiteral("fifo"), profile.path());
  DCEModule::setDriverFactory([&] { return std::make_unique<OfficeDriver>(options); });
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());
  const QString fifo = out.filePath(QStringLiteral("pipe.doc"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  DCEWindow &compiling = DCEWindow::instance();

  // A topic and the cover page: left out, saying why; the manual is built.
  chooseTwoTopicsAlone(w);
  w.CoverPage->setChecked(true);
  w.CoverPageList->setCurrentIndex(0);
  const QString cover = RegistryModule::Options.CoverPaths[0];
  RegistryModule::Options.CoverPaths[0] = fifo;
  MainWindowViewModule::TopicData.paths[1] = fifo;
  w.OutputDocument->setText(out.filePath(QStringLiteral("manual.doc")));
  compiling.show();
  compiling.initDCEModule();
  EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  const QString leftOut = DCEModule::LastOutcome.leftOut.join(QLatin1Char('\n'));
  EXPECT_EQ(leftOut.count(QStringLiteral("is a named pipe (FIFO), not a file")), 2) << leftOut.toStdString();
  EXPECT_FALSE(leftOut.contains(QStringLiteral("does not exist"))) << leftOut.toStdString();
  compiling.ViewProduct(); // the office stays for the next Build
  RegistryModule::Options.CoverPaths[0] = cover;

  // The template: the Build fails, saying why.
  chooseTwoTopicsAlone(w);
  RegistryModule::Options.ProductTemplatePath = fifo;
  compiling.show();
  compiling.initDCEModule();
  EXPECT_FALSE(DCEModule::LastOutcome.saved);
  EXPECT_TRUE(DCEModule::LastOutcome.error.contains(QStringLiteral("The template %1 is a named pipe (FIFO), not a file.").arg(fifo)))
      << DCEModule::LastOutcome.error.toStdString();
  compiling.CloseAndReturn();
  word::Application::attach(options)->quit();
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);
}

// A user id with no entry in the user database (a container started with a
// numeric user, a directory service that is down) builds the demo manual:
// its office's pipe has another name then. The demo Build of this program
// runs again as such an id, with a home folder of its own; taking on another
// id needs root.
TEST(RealOfficeBuild, AUserIdWithNoUserEntryBuildsTheDemoManual) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  if (::getuid() != 0)
    GTEST_SKIP() << "taking on a user id with no user entry needs root";
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  if (setpriv.isEmpty())
    GTEST_SKIP() << "setpriv (util-linux) is not installed";
  uid_t id = 0;
  for (uid_t candidate = 47000; candidate < 48000 && id == 0; ++candidate)
    if (!::getpwuid(candidate) && !::getgrgid(candidate))
      id = candidate;
  ASSERT_NE(id, 0u);
  // Its home, and in it the folders for its temporary and runtime files,
  // which go with the home at the end.
  QTemporaryDir home;
  const QString tmp = home.filePath(QStringLiteral("tmp")), runtime = home.filePath(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(tmp) && QDir().mkpath(runtime));
  for (const QString &dir : {home.path(), tmp, runtime})
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), id, id), 0);
  ::chmod(QFile::encodeName(runtime).constData(), 0700);

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("TMPDIR"), tmp);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  for (const char *name : {"USER", "LOGNAME", "TOVU_REGISTRY", "DISPLAY", "WAYLAND_DISPLAY"})
    env.remove(QString::fromLatin1(name));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(setpriv, {QStringLiteral("--reuid=%1").arg(id), QStringLiteral("--regid=%1").arg(id),
                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=RealOfficeBuild.DemoManualHasEveryPartInOrder")});
  ASSERT_TRUE(child.waitForStarted());
  const bool finished = child.waitForFinished(600000);
  if (!finished)
    child.kill();
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_TRUE(finished);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
}

} // namespace
