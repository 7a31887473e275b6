// The compilation engine against a recording word processor: the order of
// the parts, the progress arithmetic, and what a failed step leads to.
#include "main/compile/DCEModule.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSet>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/Settings.h"
#include "tests/support/TempRegistry.h"

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Records every call as one line; fails where told.
class RecordingDriver : public ManualDriver {
public:
  QStringList *log;
  QSet<QString> failingFiles, missingPlaces;
  QSet<QString> withoutEnd; // parts that bring no place "End"
  bool failCreate = false, failSave = false;
  std::function<void()> duringInsert;
  std::function<void(const QString &)> duringReplace;
  QMap<QString, std::vector<word::StoryType>> holding; // what each text is still in after the replace
  QString goneAt; // the call at which the word processor goes
  bool goneStopped = false, goneCrashed = false, goneLost = false, goneFromOutside = false;

  explicit RecordingDriver(QStringList *l) : log(l) {}
  void note(const QString &s) {
    log->append(s);
    if (!goneAt.isEmpty() && (s == goneAt || log->contains(goneAt)))
      throw WordProcessorGone(QStringLiteral("connection lost"), goneStopped, goneCrashed, goneLost, goneFromOutside);
  }

  void attachOrStart() override { note("start"); }
  void setVisible(bool v) override { note(v ? "show" : "hide"); }
  QString version() override { return "7.4"; }
  void createFromTemplate(const QString &t) override {
    note("new " + t);
    if (failCreate)
      throw Failure("no such template");
  }
  QStringList insertFile(const QString &p) override {
    note("insert " + p);
    if (duringInsert)
      duringInsert();
    if (failingFiles.contains(p))
      throw Failure("cannot read it");
    return withoutEnd.contains(p) ? QStringList{"Heading"} : QStringList{"Heading", "End"};
  }
  void collapseToEnd() override { note("collapse"); }
  void goToPlace(const QString &n) override {
    note("goto " + n);
    if (missingPlaces.contains(n))
      throw Failure("no such place");
  }
  // The break as it reaches the office layer.
  void insertBreak(word::BreakType t) override {
    note(t == word::BreakType::SectionOddPage    ? "odd-page break"
         : t == word::BreakType::SectionNextPage ? "next-page break"
                                                 : "unknown break");
  }
  void centreSectionVertically() override { note("centre"); }
  void insertAfter(const QString &t) override { note("text " + QString(t).replace("\r\n", "<CRLF>")); }
  void replaceEverywhere(const QString &a, const QString &b) override {
    note("replace " + a + " -> " + b);
    if (duringReplace)
      duringReplace(a);
  }
  std::vector<word::StoryType> storiesHolding(const QString &t) override {
    note("look for " + t);
    return holding.value(t);
  }
  void updateFirstTableOfContents() override { note("toc update"); }
  void goToStart() override { note("start of document"); }
  void closeOtherDocumentsNamed(const QString &n) override { note("close others " + n); }
  void saveAs(const QString &p) override {
    note("save " + p);
    if (failSave)
      throw Failure("the folder does not exist");
  }
  void closeManual() override { note("close manual"); }
  void quitIfIdle() override { note("quit if idle"); }
};

const QString kApp = QStringLiteral("Tovu");

class CompileEngineTest : public ::testing::Test {
protected:
  TempRegistry store;
  dialogs::Script script;
  QStringList log;
  RecordingDriver *driver = nullptr;
  std::function<void(RecordingDriver &)> configure;
  int factoryCalls = 0;
  std::unique_ptr<MainWindow> window;

  void SetUp() override {
    MainWindow::setProgramEnder([] {});
    DCEModule::setDriverFactory([this] {
      ++factoryCalls;
      auto d = std::make_unique<RecordingDriver>(&log);
      driver = d.get();
      if (configure)
        configure(*d);
      return std::unique_ptr<ManualDriver>(std::move(d));
    });
  }
  void TearDown() override {
    DCEModule::setDriverFactory(nullptr);
    DCEWindow::instance().hide();
    MainWindow::setProgramEnder(nullptr);
  }

  // A Product with `topics` topics and every optional part.
  void install(int topics) {
    SaveMachineSetting(kApp, "Products", "Demo Manual", "D");
    for (int i = 1; i <= topics; ++i)
      SaveMachineSetting(kApp, "D\\Topics", QStringLiteral("Topic %1").arg(i), QStringLiteral("/t/%1.doc").arg(i));
    const std::pair<const char *, const char *> options[] = {
        {"TemplatePath", "/p/manual.dot"}, {"CoverPage1", "/p/cover1.doc"}, {"CoverPage2", "/p/cover2.doc"},
        {"ContentSummaryPath", "/p/summary.doc"}, {"TOCPath", "/p/toc.doc"}, {"ConclusionPath", "/p/end.doc"},
        {"DefaultCover", "1"}, {"DefaultContentSummary", "1"}, {"DefaultConclusion", "1"},
        {"DefaultCourseName", "Operator Training"}, {"DefaultOutputFile", "/out/manual.doc"},
        {"UserDefined1", "Before"}, {"UserDefined1Path", "/u/1.doc"}, {"UserDefined1Pos", "2"},
        {"UserDefined2", "Warranty"}, {"UserDefined2Path", "/u/2.doc"}, {"UserDefined2Pos", "4"},
        {"UserDefined3", "Card"}, {"UserDefined3Path", "/u/3.doc"}, {"UserDefined3Pos", "4"},
        {"DefaultUserDef1", "1"}, {"DefaultUserDef2", "1"}, {"DefaultUserDef3", "1"},
    };
    for (const auto &o : options)
      SaveMachineSetting(kApp, "D\\Options", o.first, o.second);
    SaveMachineSetting(kApp, "D\\SmartFields", "SmartField1", "<!Client!>");
    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(window->Load());
  }
  void tick(std::initializer_list<int> topics) {
    for (int t : topics)
      MainWindowViewModule::TopicData.ticked[t] = 1;
  }
  void compile() {
    DCEWindow &w = DCEWindow::instance();
    w.show();
    w.initDCEModule();
  }
  QStringList parts() const {
    QStringList out;
    for (const QString &l : log)
      if (l.startsWith("insert ") || l.endsWith(" break") || l.startsWith("text ") || l.startsWith("replace ") ||
          l.startsWith("goto C") || l.startsWith("goto S") || l.startsWith("goto T") || l == "centre" ||
          l == "toc update" || l.startsWith("save "))
        out << l;
    return out;
  }
};

TEST_F(CompileEngineTest, PartsComeInTheirOrder) {
  install(4);
  tick({2, 0});
  SmartFieldModule::Fields = {{"<!Client!>", "ACME"}};
  window->SmartFieldChk->setChecked(true);
  compile();
  EXPECT_EQ(parts(), (QStringList{
                         "insert /p/cover1.doc", "odd-page break",
                         "insert /p/summary.doc", "odd-page break",
                         "insert /p/toc.doc", "odd-page break",
                         "insert /u/1.doc", "next-page break", // before the topics
                         "insert /t/1.doc", "next-page break",
                         "insert /t/3.doc", "next-page break",
                         "insert /p/end.doc",           // the conclusion: no break
                         "odd-page break", "insert /u/2.doc", "odd-page break",
                         "odd-page break", "insert /u/3.doc", "odd-page break",
                         "goto Cover1", "centre", "text Demo Manual", "goto Cover2", "text Operator Training",
                         "goto Summary", "text Topic 1", "text <CRLF>", "text Topic 3",
                         "goto Conclusion", "text Topic 1", "text <CRLF>", "text Topic 3",
                         "replace <!Client!> -> ACME",
                         "goto TOC", "toc update",
                         "save /out/manual.doc",
                     }));
  EXPECT_EQ(log.first(), QStringLiteral("start"));
  EXPECT_TRUE(log.contains("hide"));
  EXPECT_TRUE(log.contains("new /p/manual.dot"));
  EXPECT_TRUE(log.contains("close others /out/manual.doc"));
  EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Completed"));
  EXPECT_TRUE(DCEModule::LastOutcome.saved);
  EXPECT_TRUE(script.shown().isEmpty());
  EXPECT_TRUE(DCEWindow::instance().ViewBtn->isVisible());
  EXPECT_FALSE(DCEWindow::instance().ProgressBar1->isVisible());
}

// One user-defined section at each position in turn, every other optional
// part chosen: where it goes and the breaks around it.
TEST_F(CompileEngineTest, AUserDefinedSectionGoesWhereItsPositionSays) {
  const QString cover = "insert /p/cover1.doc", summary = "insert /p/summary.doc", toc = "insert /p/toc.doc",
                topic = "insert /t/1.doc", end = "insert /p/end.doc", section = "insert /u/1.doc",
                odd = "odd-page break", next = "next-page break";
  const struct {
    int position;
    bool coverPage;
    QStringList parts;
  } cases[] = {
      {0, true, {cover, odd, section, odd, summary, odd, toc, odd, topic, next, end}},
      // No cover page: first in the new document.
      {0, false, {section, odd, summary, odd, toc, odd, topic, next, end}},
      {1, true, {cover, odd, summary, odd, section, odd, toc, odd, topic, next, end}},
      {2, true, {cover, odd, summary, odd, toc, odd, section, next, topic, next, end}},
      {3, true, {cover, odd, summary, odd, toc, odd, topic, next, section, next, end}},
      {4, true, {cover, odd, summary, odd, toc, odd, topic, next, end, odd, section, odd}},
  };
  install(1);
  for (const auto &c : cases) {
    SaveMachineSetting(kApp, "D\\Options", "UserDefined1Pos", QString::number(c.position));
    ASSERT_TRUE(window->Load());
    tick({0});
    window->CoverPage->setChecked(c.coverPage);
    window->TOC->setChecked(true);
    window->UserDef[2]->setChecked(false);
    window->UserDef[3]->setChecked(false);
    log.clear();
    compile();
    QStringList seen;
    for (const QString &l : log)
      if (l.startsWith("insert ") || l.endsWith(" break"))
        seen << l;
    EXPECT_EQ(seen, c.parts) << "position " << c.position << (c.coverPage ? "" : ", no cover page");
    if (!c.coverPage) {
      const qsizetype made = log.indexOf("new /p/manual.dot");
      EXPECT_EQ(log.value(made + 1), section) << "where the new document's selection starts";
    }
  }
}

TEST_F(CompileEngineTest, ProgressArithmetic) {
  const struct {
    int topics;
    QList<int> values;
  } cases[] = {
      {1, {5, 85, 83, 81, 79, 80, 90, 95, 100}},
      {3, {5, 31, 57, 83, 82, 81, 80, 90, 95, 100}},
      {9, {5, 13, 21, 29, 37, 45, 53, 61, 69, 77, 78, 79, 80, 90, 95, 100}},
      {81, {5, 30, 55, 80, 90, 95, 100}},
  };
  install(81);
  QProgressBar *bar = DCEWindow::instance().ProgressBar1;
  for (const auto &c : cases) {
    MainWindowViewModule::TopicData.ticked.fill(0);
    for (int t = 0; t < c.topics; ++t)
      MainWindowViewModule::TopicData.ticked[t] = 1;
    bar->setValue(0);
    QList<int> seen;
    auto conn = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { seen << v; });
    compile();
    QObject::disconnect(conn);
    EXPECT_EQ(seen, c.values) << c.topics << " topics";
    EXPECT_EQ(DCEWindow::instance().selectedCount, c.topics);
  }
}

TEST_F(CompileEngineTest, LeftOutPartsAreListedAndTheManualStillSaved) {
  configure = [](RecordingDriver &d) {
    d.failingFiles = {"/t/2.doc", "/u/2.doc"};
    d.missingPlaces = {"Summary", "TOC"};
  };
  install(3);
  tick({0, 1, 2});
  window->TOC->setChecked(true);
  compile();
  // A failed topic still gets its break; a failed section ends the sections
  // of its position at once: after its leading break, with no closing break
  // and without the section after it.
  const QStringList p = parts();
  const qsizetype end = p.indexOf("insert /p/end.doc");
  ASSERT_GE(end, 0);
  EXPECT_EQ(p.mid(end, 4), (QStringList{"insert /p/end.doc", "odd-page break", "insert /u/2.doc", "goto Cover1"}));
  EXPECT_FALSE(p.contains("insert /u/3.doc"));
  const qsizetype t2 = p.indexOf("insert /t/2.doc");
  EXPECT_EQ(p.mid(t2, 3), (QStringList{"insert /t/2.doc", "next-page break", "insert /t/3.doc"}));
  EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Completed"));
  ASSERT_EQ(script.shown().size(), 1);
  const QString text = script.shown().first().text;
  EXPECT_TRUE(text.contains("/t/2.doc")) << text.toStdString();
  EXPECT_TRUE(text.contains("/u/2.doc"));
  EXPECT_FALSE(text.contains("/t/3.doc"));
  // A missing place's note says what became of what was meant for it: the
  // topic list for "Summary"; nothing is written at "TOC".
  const QStringList notes = DCEModule::LastOutcome.leftOut;
  const auto noteFor = [&](const QString &place) {
    for (const QString &n : notes)
      if (n.contains("\"" + place + "\""))
        return n;
    return QString();
  };
  EXPECT_TRUE(noteFor("Summary").contains("list of topics")) << noteFor("Summary").toStdString();
  EXPECT_FALSE(noteFor("TOC").isEmpty());
  EXPECT_FALSE(noteFor("TOC").contains("written")) << noteFor("TOC").toStdString();
}

// With no cover page chosen in the list, the cover's insert fails and the
// rest of its sequence runs: to the end and the break; no "End" came with it,
// so there is no move to one.
TEST_F(CompileEngineTest, NoCoverEntryStillRunsTheInsertSequence) {
  install(2);
  tick({0});
  window->CoverPageList->setCurrentIndex(-1);
  compile();
  const qsizetype first = log.indexOf("new /p/manual.dot");
  ASSERT_GE(first, 0);
  EXPECT_EQ(log.mid(first + 1, 2), (QStringList{"collapse", "odd-page break"}));
  EXPECT_TRUE(DCEModule::LastOutcome.leftOut.join(' ').contains("no cover page is selected"));
}

// The move behind a part goes to the "End" that part brought, and only then:
// a part without one (or one that did not go in) gets its break where the
// collapse left the selection, and the notes name only the part that did not
// go in.
TEST_F(CompileEngineTest, OnlyThePartsOwnEndIsGoneTo) {
  configure = [](RecordingDriver &d) {
    d.withoutEnd = {"/t/2.doc", "/t/3.doc", "/p/end.doc"};
    d.failingFiles = {"/t/4.doc"};
  };
  install(4);
  tick({0, 1, 2, 3});
  compile();
  const auto after = [&](const QString &insert) {
    const qsizetype at = log.indexOf(insert);
    return at < 0 ? QStringList() : log.mid(at + 1, 2);
  };
  EXPECT_EQ(after("insert /t/1.doc"), (QStringList{"collapse", "goto End"}));
  EXPECT_EQ(after("insert /t/2.doc"), (QStringList{"collapse", "next-page break"}));
  EXPECT_EQ(after("insert /t/3.doc"), (QStringList{"collapse", "next-page break"}));
  EXPECT_EQ(after("insert /t/4.doc"), (QStringList{"collapse", "next-page break"}));
  EXPECT_NE(after("insert /p/end.doc").value(1), "goto End");
  EXPECT_TRUE(DCEModule::LastOutcome.saved);

  // A part without an "End" is whole in the manual: nothing for the notes.
  EXPECT_TRUE(DCEModule::LastOutcome.leftOut.filter("End").isEmpty())
      << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
  // The topic that did not go in is named once, as left out.
  EXPECT_EQ(DCEModule::LastOutcome.leftOut.filter("/t/4.doc").size(), 1);
}

// The first sign that the word processor has gone ends the compile: no more
// steps, no list of missing places, "Failed" with the cause.
TEST_F(CompileEngineTest, AWordProcessorThatGoesEndsTheCompileAtOnce) {
  const struct {
    bool stopped, lost, fromOutside;
    const char *says;
    const char *at;
  } cases[] = {
      // Closed or stopped from outside: no document is to blame.
      {false, false, false, "closed while the manual was being built", "insert /t/1.doc"},
      {false, false, true, "stopped from outside while the manual was being built", "insert /t/1.doc"},
      {true, false, false, "stopped answering", "save /out/manual.doc"},
      {false, true, false, "connection to the word processor was lost while the manual was being built",
       "save /out/manual.doc"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.says);
    configure = [&c](RecordingDriver &d) {
      d.goneAt = c.at;
      d.goneStopped = c.stopped;
      d.goneLost = c.lost;
      d.goneFromOutside = c.fromOutside;
    };
    log.clear();
    dialogs::clearShown();
    install(2);
    tick({0, 1});
    compile();
    EXPECT_EQ(log.last(), QString::fromUtf8(c.at)) << "nothing is asked of a word processor that has gone";
    EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Failed"));
    EXPECT_FALSE(DCEModule::LastOutcome.saved);
    ASSERT_EQ(script.shown().size(), 1);
    const QString text = script.shown().first().text;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    EXPECT_FALSE(text.contains("missing")) << text.toStdString();
    EXPECT_FALSE(text.contains("left out")) << text.toStdString();
    EXPECT_TRUE(DCEWindow::instance().ReturnBtn->isVisible());
  }
}

// A word processor that crashes is started afresh and the manual built again
// from the start: what the first attempt had left out is reported once, as
// the second attempt found it.
TEST_F(CompileEngineTest, ARestartAfterACrashReportsWhatWasLeftOutOnce) {
  configure = [this](RecordingDriver &d) {
    d.failingFiles = {"/t/1.doc"};
    if (factoryCalls == 1) {
      d.goneAt = "insert /t/2.doc";
      d.goneCrashed = true;
    }
  };
  install(2);
  tick({0, 1});
  compile();
  EXPECT_EQ(factoryCalls, 2);
  EXPECT_EQ(log.count("insert /t/1.doc"), 2) << "built again from the start";
  EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Completed"));
  EXPECT_TRUE(DCEModule::LastOutcome.saved);
  ASSERT_EQ(DCEModule::LastOutcome.leftOut.size(), 1) << DCEModule::LastOutcome.leftOut.join('\n').toStdString();
  EXPECT_TRUE(DCEModule::LastOutcome.leftOut.first().contains("/t/1.doc"));
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown().first().text.count("/t/1.doc"), 1) << script.shown().first().text.toStdString();
}

// A document during whose insert the word processor goes costs that document
// alone: it is left out and named, the word processor started afresh and the
// manual built again without it, and saved. A crash is given a second chance
// (it may be the office's own); an office that stops answering, or whose
// connection is lost, on a document is not tried with it again.
TEST_F(CompileEngineTest, ADocumentThatEndsTheWordProcessorIsLeftOutAlone) {
  const struct {
    bool stopped, crashed, lost;
    int goes; // how many word processors go on it
    int factoryCalls;
    const char *says;
  } cases[] = {
      {false, true, false, 1, 2, nullptr}, // once: built again with it
      {false, true, false, 5, 3, "the office closed while inserting it"},
      {true, false, false, 5, 2, "the office stopped answering while inserting it"},
      {false, false, true, 5, 2, "the connection to the office was lost while inserting it"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.factoryCalls);
    factoryCalls = 0;
    configure = [this, &c](RecordingDriver &d) {
      if (factoryCalls > c.goes)
        return;
      d.duringInsert = [this, &c] {
        if (log.last() == "insert /t/2.doc")
          throw WordProcessorGone(QStringLiteral("gone"), c.stopped, c.crashed, c.lost);
      };
    };
    log.clear();
    dialogs::clearShown();
    install(3);
    tick({0, 1, 2});
    compile();
    EXPECT_EQ(factoryCalls, c.factoryCalls);
    EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Completed"));
    EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    const QStringList lastBuild = log.mid(log.lastIndexOf("start"));
    EXPECT_TRUE(lastBuild.contains("insert /t/1.doc"));
    EXPECT_TRUE(lastBuild.contains("insert /t/3.doc"));
    EXPECT_EQ(lastBuild.contains("insert /t/2.doc"), c.says == nullptr);
    EXPECT_TRUE(lastBuild.contains("save /out/manual.doc"));
    const QString notes = DCEModule::LastOutcome.leftOut.join('\n');
    if (c.says) {
      EXPECT_EQ(notes, QStringLiteral("The topic (/t/2.doc) was left out: %1").arg(QString::fromUtf8(c.says)));
      ASSERT_EQ(script.shown().size(), 1);
      EXPECT_FALSE(script.shown().first().text.contains("Build again")) << script.shown().first().text.toStdString();
    } else {
      EXPECT_TRUE(notes.isEmpty()) << notes.toStdString();
    }
  }
}

// After the replace, each SmartField is looked for in every story: one still
// there is named with where it is; one whose text holds its token is not
// looked for; one whose replace failed is named once, for that.
TEST_F(CompileEngineTest, ASmartFieldTheReplaceDidNotReachIsNamed) {
  using word::StoryType;
  configure = [](RecordingDriver &d) {
    d.holding = {{"<!Site!>", {StoryType::Footnotes, StoryType::EvenPagesFooter, StoryType::PrimaryHeader}},
                 {"<!Client!>", {StoryType::Comments}}};
    d.duringReplace = [](const QString &token) {
      if (token == "<!Client!>")
        throw Failure("the office refused");
    };
  };
  install(1);
  tick({0});
  SmartFieldModule::Fields = {{"<!Site!>", "Riverside"}, {"<!Client!>", "ACME"}, {"<!Me!>", "<!Me!> Inc"},
                              {"<!Done!>", "done"}};
  window->SmartFieldChk->setChecked(true);
  compile();
  EXPECT_TRUE(DCEModule::LastOutcome.saved);
  EXPECT_TRUE(log.contains("look for <!Done!>"));
  EXPECT_FALSE(log.contains("look for <!Me!>"));
  EXPECT_EQ(DCEModule::LastOutcome.leftOut,
            (QStringList{"The SmartField <!Client!> could not be replaced: the office refused",
                         "The SmartField <!Site!> is still in the footnotes and the headers and footers of the manual: "
                         "it could not be replaced there."}));
}

// A token that a later SmartField's own text brings in again was replaced
// all the same: it is looked for before that field's replace, and is no
// note; one the replace left is named.
TEST_F(CompileEngineTest, ATokenALaterSmartFieldBringsInIsNoNote) {
  using word::StoryType;
  install(1);
  tick({0});
  for (const bool left : {false, true}) {
    SCOPED_TRACE(left);
    log.clear();
    configure = [left](RecordingDriver &d) {
      if (left)
        d.holding["<!Customer Name!>"] = {StoryType::TextFrame};
      // The trainer's text brings the customer's token in.
      d.duringReplace = [&d](const QString &token) {
        if (token == "<!Trainer Name!>")
          d.holding["<!Customer Name!>"].push_back(StoryType::MainText);
      };
    };
    SmartFieldModule::Fields = {{"<!Customer Name!>", "ACME"}, {"<!Trainer Name!>", "ask <!Customer Name!>"}};
    window->SmartFieldChk->setChecked(true);
    compile();
    EXPECT_TRUE(DCEModule::LastOutcome.saved);
    const QStringList notes = left ? QStringList{"The SmartField <!Customer Name!> is still in the text frames of the "
                                                 "manual: it could not be replaced there."}
                                   : QStringList{};
    EXPECT_EQ(DCEModule::LastOutcome.leftOut, notes);
    EXPECT_LT(log.indexOf("look for <!Customer Name!>"), log.indexOf("replace <!Trainer Name!> -> ask <!Customer Name!>"));
  }
}

// The word processor going during a replace costs the manual nothing: it is
// started afresh and the manual built again; should it go on the same
// SmartField again, the manual is saved with that SmartField not replaced,
// and the notes say so.
TEST_F(CompileEngineTest, AReplaceThatEndsTheWordProcessorCostsOnlyThatReplace) {
  const struct {
    bool stopped, crashed;
    int goes; // how many word processors go on it
    int factoryCalls;
    const char *says;
  } cases[] = {
      {false, true, 1, 2, nullptr}, // once: replaced in the Build again
      {false, true, 5, 3, "the office closed while replacing it"},
      {true, false, 5, 2, "the office stopped answering while replacing it"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.factoryCalls);
    factoryCalls = 0;
    configure = [this, &c](RecordingDriver &d) {
      if (factoryCalls > c.goes)
        return;
      d.duringReplace = [&c](const QString &token) {
        if (token == "<!Site!>")
          throw WordProcessorGone(QStringLiteral("gone"), c.stopped, c.crashed, false);
      };
    };
    log.clear();
    dialogs::clearShown();
    install(2);
    tick({0, 1});
    SmartFieldModule::Fields = {{"<!Site!>", "Riverside"}, {"<!Client!>", "ACME"}};
    window->SmartFieldChk->setChecked(true);
    compile();
    EXPECT_EQ(factoryCalls, c.factoryCalls);
    EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Completed"));
    EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    const QStringList lastBuild = log.mid(log.lastIndexOf("start"));
    EXPECT_TRUE(lastBuild.contains("insert /t/2.doc"));
    EXPECT_TRUE(lastBuild.contains("replace <!Client!> -> ACME"));
    EXPECT_EQ(lastBuild.contains("replace <!Site!> -> Riverside"), c.says == nullptr);
    const QString notes = DCEModule::LastOutcome.leftOut.join('\n');
    if (c.says)
      EXPECT_EQ(notes, QStringLiteral("The SmartField <!Site!> could not be replaced: %1, so it is still in the manual.")
                           .arg(QString::fromUtf8(c.says)));
    else
      EXPECT_TRUE(notes.isEmpty()) << notes.toStdString();
  }
}

// A lost connection names a document only when it was lost during that
// document's insert: not the topic whose insert an earlier crash broke off.
TEST_F(CompileEngineTest, ALostConnectionNamesOnlyTheDocumentBeingInserted) {
  configure = [this](RecordingDriver &d) {
    if (factoryCalls == 1) {
      d.goneAt = "insert /t/2.doc";
      d.goneCrashed = true;
    } else {
      d.goneAt = "save /out/manual.doc";
      d.goneLost = true;
    }
  };
  install(2);
  tick({0, 1});
  compile();
  EXPECT_EQ(factoryCalls, 2);
  EXPECT_FALSE(DCEModule::LastOutcome.saved);
  ASSERT_EQ(script.shown().size(), 1);
  const QString text = script.shown().first().text;
  EXPECT_TRUE(text.contains("connection to the word processor was lost while the manual was being built"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("/t/2.doc")) << text.toStdString();
}

// A failed create or save is no success; the message of a failed save also
// carries the Build's notes, so that what was left out is not learnt only
// from the next Build.
TEST_F(CompileEngineTest, AFailedCreateOrSaveIsNoSuccess) {
  for (bool create : {true, false}) {
    configure = [create](RecordingDriver &d) {
      (create ? d.failCreate : d.failSave) = true;
      d.failingFiles = {"/t/2.doc"};
      d.withoutEnd = {"/t/3.doc"};
    };
    log.clear();
    dialogs::clearShown();
    install(3);
    tick({0, 1, 2});
    compile();
    EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Failed"));
    EXPECT_FALSE(DCEModule::LastOutcome.saved);
    ASSERT_EQ(script.shown().size(), 1);
    const QString text = script.shown().first().text;
    EXPECT_TRUE(text.contains(create ? "/p/manual.dot" : "/out/manual.doc")) << text.toStdString();
    EXPECT_TRUE(text.contains(create ? "no such template" : "the folder does not exist")) << text.toStdString();
    if (create) {
      EXPECT_FALSE(log.contains("insert /t/1.doc"));
      EXPECT_FALSE(text.contains("/t/2.doc")) << text.toStdString();
    } else {
      EXPECT_TRUE(text.startsWith("The manual could not be saved as /out/manual.doc")) << text.toStdString();
      EXPECT_TRUE(text.contains("The topic (/t/2.doc) was left out: cannot read it")) << text.toStdString();
      EXPECT_FALSE(text.contains("/t/3.doc")) << text.toStdString();
    }
    EXPECT_TRUE(DCEWindow::instance().ReturnBtn->isVisible());
  }
}

TEST_F(CompileEngineTest, AnOutputThatIsOneOfTheSourcesIsRefusedFirst) {
  install(2);
  tick({0, 1});
  const struct {
    const char *output;
    const char *says; // what the one message must say
  } cases[] = {
      {"/p/manual.dot", "/p/manual.dot is one of the documents"},
      {"/t/2.doc", "/t/2.doc is one of the documents"},
      {"/u/3.doc", "/u/3.doc is one of the documents"},
      {"/p/../p/toc.doc", "/p/../p/toc.doc is one of the documents"},
      {"", "No output document is named"},
  };
  for (const auto &c : cases) {
    dialogs::clearShown();
    window->OutputDocument->setText(QString::fromUtf8(c.output));
    compile();
    EXPECT_EQ(factoryCalls, 0) << c.output; // nothing was started, nothing written
    EXPECT_EQ(DCEWindow::instance().Label1->text(), QStringLiteral("Failed")) << c.output;
    EXPECT_FALSE(DCEModule::LastOutcome.saved) << c.output;
    const QList<dialogs::Shown> shown = script.shown();
    ASSERT_EQ(shown.size(), 1) << c.output;
    EXPECT_TRUE(shown.first().text.contains(QString::fromUtf8(c.says))) << shown.first().text.toStdString();
  }
}

TEST_F(CompileEngineTest, ButtonsStayHiddenWhileCompiling) {
  install(2);
  tick({0, 1});
  DCEWindow &w = DCEWindow::instance();
  int checks = 0;
  configure = [&](RecordingDriver &d) {
    d.duringInsert = [&] {
      QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&w, &move);
      w.close(); // closing during the compile is ignored
      EXPECT_FALSE(w.ViewBtn->isVisible());
      EXPECT_FALSE(w.ExitBtn->isVisible());
      EXPECT_TRUE(w.isVisible());
      ++checks;
    };
  };
  compile();
  EXPECT_GT(checks, 0);
  EXPECT_TRUE(w.ViewBtn->isVisible());
}

TEST_F(CompileEngineTest, ViewReturnAndExitHandleTheOfficeAsItWasFound) {
  const struct {
    void (DCEWindow::*action)();
    QStringList after;
    bool backToMain;
  } cases[] = {
      // View shows the manual alone; Return and Exit close this Build's
      // manual and end the office only when nothing is left in it, whoever
      // started it.
      {&DCEWindow::ViewProduct, {"show"}, true},
      {&DCEWindow::CloseAndReturn, {"close manual", "quit if idle"}, true},
      {&DCEWindow::ExitProgram, {"close manual", "quit if idle"}, false},
  };
  install(2);
  int ended = 0;
  MainWindow::setProgramEnder([&] { ++ended; });
  for (const auto &c : cases) {
    tick({0});
    window->hide();
    compile();
    log.clear();
    const int endedBefore = ended;
    (DCEWindow::instance().*c.action)();
    EXPECT_EQ(log, c.after);
    EXPECT_FALSE(DCEModule::WordApp);
    EXPECT_EQ(ended - endedBefore, c.backToMain ? 0 : 1);
    if (c.backToMain) {
      EXPECT_TRUE(window->isVisible());
      EXPECT_FALSE(DCEWindow::instance().isVisible());
      EXPECT_EQ(MainWindowViewModule::TopicData.ticked.count(1), 0);
      EXPECT_FALSE(DCEWindow::instance().ViewBtn->isVisible());
    }
  }
}

} // namespace
