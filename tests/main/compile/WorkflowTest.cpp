// The Build from the main window through its steps: dependency check, topic
// order, SmartFields, confirmation and compile, each step shown or skipped,
// and every way back to the main window.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "main/compile/ConfirmWindow.h"
#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/DependenciesModule.h"
#include "main/compile/DependenciesWindow.h"
#include "main/compile/DependencyTree.h"
#include "main/compile/SmartFieldModule.h"
#include "main/compile/SmartFieldWindow.h"
#include "main/compile/TopicOrderModule.h"
#include "main/compile/TopicOrderWindow.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/Settings.h"
#include "tests/support/TempRegistry.h"

namespace {

using MainWindowViewModule::TopicData;

// Steps the Build's windows by emitting their buttons' signals and reads back what they show, what
// they leave in the shared module data and what reaches the manual. A fixture saves four Products
// in the settings, installs a driver that only writes to a log, and loads a main window. A test
// then chooses a Product, ticks topics, presses Build and goes on with the Next button of the
// window then open. The step windows, TopicData and SmartFieldModule are shared by the whole
// process, so a loop must come back to the main window before its next round, and TearDown hides
// whatever is still open.
const QString kApp = QStringLiteral("Tovu");

// The word processor as far as these tests look at it: what goes into the
// manual, and what the windows look like while it is built.
class RecordingDriver : public ManualDriver {
public:
  // Borrowed from the fixture, so the driver must be gone before the fixture's list is.
  QStringList *log;
  // Runs at the moment the compile reaches for the office, which lets a test look at the screen in
  // the middle of a Build. It may be empty, and calling an empty std::function would throw.
  std::function<void()> atStart;
  explicit RecordingDriver(QStringList *l) : log(l) {}

  void attachOrStart() override {
    if (atStart)
      atStart();
  }
  void setVisible(bool) override {}
  QString version() override { return QStringLiteral("12.0"); }
  void createFromTemplate(const QString &) override {}
  // Nothing is opened, so the paths need not exist. The answer is the same single name for any
  // file.
  QStringList insertFile(const QString &p) override {
    log->append("insert " + p);
    return {"End"};
  }
  void collapseToEnd() override {}
  void goToPlace(const QString &) override {}
  void insertBreak(word::BreakType) override {}
  void centreSectionVertically() override {}
  void insertAfter(const QString &) override {}
  // An empty replacement leaves the line ending in "-> " with its blank, and a test looks for
  // exactly that.
  void replaceEverywhere(const QString &a, const QString &b) override { log->append("replace " + a + " -> " + b); }
  std::vector<word::StoryType> storiesHolding(const QString &) override { return {}; }
  void updateFirstTableOfContents() override {}
  void goToStart() override {}
  void closeOtherDocumentsNamed(const QString &) override {}
  // Tests expect this line to be the last in the log, so closeManual and quitIfIdle above and
  // below it must go on writing nothing.
  void saveAs(const QString &p) override { log->append("save " + p); }
  void closeManual() override {}
  void quitIfIdle() override {}
};

// Sections are nested with backslashes, as in "F\\Options"; callers pass the section without the
// application name.
void save(const QString &section, const QString &name, const QString &data) { SaveMachineSetting(kApp, section, name, data); }

// The path is made from key and name, so that a test can work out what must be inserted:
// topics("DP", {"A"}) saves "/doc/DP/A.doc".
void topics(const QString &key, const QStringList &names) {
  for (const QString &n : names)
    save(key + "\\Topics", n, "/doc/" + key + "/" + n + ".doc");
}

// The dependency tables: one row per topic, in topic order; `needs` holds
// each topic's prerequisite numbers.
void dependencies(const QString &key, const QStringList &names, const QStringList &needs) {
  // A name's place in the list is its row number, and the numbers in `needs` refer to these rows.
  // So the order of `names` must not change without the numbers.
  for (int i = 0; i < names.size(); ++i) {
    save(key + "\\Dependencies\\IndexTable", names[i], QString::number(i));
    // value() gives an empty string past the end of `needs`, so the demo can pass {"2"} for twelve
    // names and leave rows 1 to 11 without prerequisites.
    save(key + "\\Dependencies\\Matrix", QString::number(i), needs.value(i));
  }
}

// Both ends are included: topicNumbers(5, 12) gives eight names.
QStringList topicNumbers(int from, int to) {
  QStringList out;
  for (int i = from; i <= to; ++i)
    out << QStringLiteral("Topic %1").arg(i);
  return out;
}

// The numbers given to choose() are places in the Product list, which follow the order in which
// SetUp saves the Products. A Product saved between two others would shift the numbers in the
// tests.
class WorkflowTest : public ::testing::Test {
protected:
  // Members are destroyed in reverse order, so the settings, the dialog script and the log,
  // declared before the window, outlive it.
  TempRegistry store;
  dialogs::Script script;
  QStringList log;
  std::function<void()> atCompileStart;
  std::unique_ptr<MainWindow> window;
  // Counts the drivers made, that is, compiles begun rather than manuals saved. Tests with several
  // rounds set it back themselves.
  int compiles = 0;
  int ended = 0;

  // The hooks and the settings come first, because the window's Load at the end must already find
  // the Products to list.
  void SetUp() override {
    // A request to end the program is only counted here, so the test process goes on.
    MainWindow::setProgramEnder([this] { ++ended; });
    DCEModule::setDriverFactory([this] {
      ++compiles;
      auto d = std::make_unique<RecordingDriver>(&log);
      // Copied when the driver is made: a test must set atCompileStart before the compile begins,
      // and a later change does not reach a driver already made.
      d->atStart = atCompileStart;
      return std::unique_ptr<ManualDriver>(std::move(d));
    });

    // Product 0, the one every return loads: 20 topics, two pages.
    save("Products", "First Manual", "F");
    // A page of the main window has 18 check boxes, so topics 19 and 20 fall on page 2.
    topics("F", topicNumbers(1, 20));
    save("F\\Options", "DefaultOutputFile", "/out/first.doc");

    // Product 1: dependencies that test the tree.
    save("Products", "Deps Manual", "DP");
    // The row numbers used below are A 0, AB 1, BC 2, C 3, D 4, E 5, F 6 and Ghost 7. So "2 5 5 7"
    // reads BC, E, E, Ghost.
    const QStringList deps{"A", "AB", "BC", "C", "D", "E", "F"};
    topics("DP", deps);
    // A needs BC, E (twice) and Ghost, which is no topic; AB needs C; D needs
    // C and E, two blanks apart; F needs A.
    dependencies("DP", deps + QStringList{"Ghost"}, {"2 5 5 7", "3", "", "", "3  5", "", "0", ""});
    save("DP\\Options", "DefaultOutputFile", "/out/deps.doc");

    // Product 2: the demo, with every optional part.
    save("Products", "Demo Manual", "D");
    // Four names and eight numbered ones make twelve topics: one page in the main window, but two
    // in the order step, which shows ten rows. The ampersand in R&D checks that names survive
    // being used as button labels.
    const QStringList demo = QStringList{"Alpha", "Beta", "Gamma", "R&D"} + topicNumbers(5, 12);
    topics("D", demo);
    dependencies("D", demo, {"2"}); // Alpha needs Gamma
    // DefaultTOC is 0 although a path is given, so the table of contents stays out of the manual
    // until a test ticks it.
    const std::pair<const char *, const char *> options[] = {
        {"CoverPage1Name", "Standard"}, {"CoverPage1", "/p/cover.doc"}, {"DefaultCover", "1"},
        {"DefaultContentSummary", "1"}, {"ContentSummaryPath", "/p/summary.doc"},
        {"DefaultConclusion", "1"}, {"ConclusionPath", "/p/end.doc"},
        {"DefaultTOC", "0"}, {"TOCPath", "/p/toc.doc"},
        {"UserDefined2", "Glossary"}, {"UserDefined2Path", "/u/glossary.doc"}, {"UserDefined2Pos", "3"},
        {"DefaultUserDef2", "1"}, {"TemplatePath", "/p/manual.dot"}, {"DefaultOutputFile", "/out/demo.doc"},
    };
    for (const auto &o : options)
      save("D\\Options", o.first, o.second);
    save("D\\SmartFields", "SmartField1", "<!Client!>");

    // Product 3: eleven SmartFields.
    save("Products", "Fields Manual", "SF");
    topics("SF", {"One", "Two"});
    // One field more than the ten boxes of a page. The second token has an ampersand to check that
    // labels and replacements keep it.
    for (int i = 1; i <= 11; ++i)
      save("SF\\SmartFields", QStringLiteral("SmartField%1").arg(i),
           i == 2 ? QStringLiteral("<!A&B!>") : QStringLiteral("<!Field %1!>").arg(i));
    save("SF\\Options", "DefaultOutputFile", "/out/fields.doc");

    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(window->Load());
  }

  // The step windows outlive the fixture: one left open would turn up in the next test's
  // shownWindows().
  void TearDown() override {
    for (QWidget *w : std::initializer_list<QWidget *>{&DependenciesWindow::instance(), &TopicOrderWindow::instance(),
                                                      &SmartFieldWindow::instance(), &ConfirmWindow::instance(),
                                                      &DCEWindow::instance()})
      w->hide();
    // The driver points to this fixture's log and goes before it.
    DCEModule::WordApp.reset();
    // Both hooks capture `this` and must not be left behind for a later test to call.
    DCEModule::setDriverFactory(nullptr);
    MainWindow::setProgramEnder(nullptr);
  }

  // The handler is called outright, because Qt sends currentIndexChanged only when the index
  // differs and activated only for a person's choice.
  void choose(int product) {
    window->ProductList->setCurrentIndex(product);
    window->ProductListClick();
  }
  // Ticks topics on page 1 as a person would.
  void tick(const QStringList &names) {
    for (const QString &n : names) {
      // Looks up the plain name, such as "R&D", not the label's text. An unknown name gives -1 and
      // fails the next assertion before it can be used as an index.
      const int i = int(TopicData.names.indexOf(n));
      ASSERT_GE(i, 0) << n.toStdString();
      // Topic and check box share an index on page 1 only, where there are 18 boxes.
      ASSERT_LT(i, 18);
      // A click toggles: naming a topic that is already ticked would untick it.
      window->Check[i]->click();
    }
  }
  // Emitting the signal reaches the handler even when the button is disabled, so a test can check
  // that the handler itself stops at the last page. The steps that follow have run by the time
  // this returns.
  void press(ImageButton *b) { emit b->activated(); }
  void build() { press(window->BuildBtn); }

  // Reads the data and not the check boxes, so topics of all pages count, in TopicData's order and
  // not in the order of ticking.
  QStringList ticked() const {
    QStringList out;
    for (int i = 0; i < TopicData.size(); ++i)
      if (TopicData.ticked[i] == 1)
        out << TopicData.names[i];
    return out;
  }
  // "insert " is seven characters long: "insert /p/cover.doc" gives "/p/cover.doc". Covers and
  // other parts are listed along with the topics.
  QStringList inserted() const {
    QStringList out;
    for (const QString &l : log)
      if (l.startsWith("insert "))
        out << l.mid(7);
    return out;
  }
  // Gives the rows of the current page only, with the labels as stored, where an ampersand is
  // doubled. isHidden() asks whether the row itself was hidden, so the answer does not depend on
  // the window being open.
  QStringList orderRows() const {
    QStringList out;
    for (QRadioButton *o : TopicOrderWindow::instance().OrderOption)
      if (!o->isHidden())
        out << o->text();
    return out;
  }
  // The workflow windows on the screen.
  QStringList shownWindows() const {
    // The names come in this fixed order, whichever window is in front. Tests compare the list
    // with a single name, so a window that failed to close also fails them.
    QStringList out;
    for (QWidget *w : std::initializer_list<QWidget *>{window.get(), &DependenciesWindow::instance(),
                                                      &TopicOrderWindow::instance(), &SmartFieldWindow::instance(),
                                                      &ConfirmWindow::instance(), &DCEWindow::instance()})
      if (w->isVisible())
        out << w->objectName();
    return out;
  }

  // The main window as every return leaves it: the first Product, page 1,
  // nothing ticked.
  void expectFreshMainWindow() {
    EXPECT_EQ(shownWindows(), QStringList{"MainWindow"});
    EXPECT_FALSE(window->ShowNext);
    EXPECT_EQ(window->CurProduct, 0);
    EXPECT_EQ(window->ProductList->currentIndex(), 0);
    EXPECT_EQ(window->CurrentView, 1);
    EXPECT_EQ(window->CurrentTab, 1);
    EXPECT_TRUE(window->DoSelectAll);
    EXPECT_FALSE(window->DoingSelectAll);
    // The first Product's topics must have been loaded again: a Build can leave another Product's
    // names here, in a changed order.
    EXPECT_EQ(TopicData.names, topicNumbers(1, 20));
    EXPECT_EQ(TopicData.ticked, QList<int>(20, 0));
    EXPECT_EQ(MainWindowViewModule::TopicDataCount, 20);
    EXPECT_EQ(window->PageNum->text(), QStringLiteral("1/2"));
    // PageUpBtn raises the page number and PageDownBtn lowers it, in every paged window here. On
    // page 1 it is therefore PageDownBtn that is disabled.
    EXPECT_TRUE(window->PageDownBtn->isDisabled());
    EXPECT_FALSE(window->PageUpBtn->isDisabled());
    EXPECT_EQ(window->Check[0]->text(), QStringLiteral("Topic 1"));
    for (QCheckBox *c : window->Check)
      EXPECT_FALSE(c->isChecked());
    EXPECT_EQ(window->OutputDocument->text(), QStringLiteral("/out/first.doc"));
    // The cleared list holds two empty strings and is not empty itself: the first field's text is
    // at index 1, not 0.
    EXPECT_EQ(SmartFieldModule::Replacements, (QStringList{QString(), QString()}));
    EXPECT_TRUE(SmartFieldModule::Fields.isEmpty());
  }
};

// A refused Build leaves everything as it was: one message, no step window, ShowNext still false
// and no driver made.
TEST_F(WorkflowTest, NoTopicTickedRefusesTheBuild) {
  build();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, QStringLiteral("Please Select Topics"));
  EXPECT_EQ(script.shown()[0].text,
            QStringLiteral("You have not chosen any topics to compile. Please select at least one before continuing."));
  EXPECT_EQ(script.shown()[0].buttons, dialogs::Buttons::Ok);
  EXPECT_EQ(shownWindows(), QStringList{"MainWindow"});
  EXPECT_FALSE(window->ShowNext);
  EXPECT_EQ(compiles, 0);
}

// Eleven of the demo's twelve topics are ticked, all but Gamma, so that the dependency step has
// exactly one topic to offer. Adding it gives the order step twelve topics, two more than its page
// holds.
TEST_F(WorkflowTest, BuildThroughEveryStep) {
  choose(2);
  tick({"Alpha", "Beta", "R&D"});
  tick(topicNumbers(5, 12));
  build();

  // Dependency check: Alpha needs Gamma.
  DependenciesWindow &deps = DependenciesWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"DependenciesWindow"});
  EXPECT_TRUE(window->ShowNext);
  QTreeWidgetItem *gamma = deps.TreeView1->prerequisiteNode("Alpha", "Gamma");
  ASSERT_NE(gamma, nullptr);
  EXPECT_EQ(deps.TreeView1->topLevelItemCount(), 1);
  gamma->setCheckState(0, Qt::Checked); // the person checks it
  press(deps.NextBtn);

  // Topic order: twelve topics, two pages; Gamma now among them.
  TopicOrderWindow &order = TopicOrderWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"TopicOrderWindow"});
  // Gamma takes its place from the Product's topic order, not from when it was added. In button
  // text Qt reads a single ampersand as a shortcut mark, hence the doubled one.
  EXPECT_EQ(orderRows(), (QStringList{"Alpha", "Beta", "Gamma", "R&&D"} + topicNumbers(5, 10)));
  EXPECT_EQ(order.PageNum->text(), QStringLiteral("1/2"));
  EXPECT_TRUE(order.PageDownBtn->isDisabled());
  EXPECT_FALSE(order.PageUpBtn->isDisabled());
  EXPECT_TRUE(order.OrderOption[0]->isChecked());
  // R&D to the front, Alpha to the end of page 1 and on to page 2.
  order.OrderOption[3]->click();
  // MoveDownBtn lowers the row number: R&D goes from row 3 through 2 and 1 to row 0.
  for (int i = 0; i < 3; ++i)
    press(order.MoveDownBtn);
  EXPECT_EQ(order.OrderChosenOption, 0);
  press(order.PageUpBtn);
  EXPECT_EQ(order.PageNum->text(), QStringLiteral("2/2"));
  EXPECT_EQ(orderRows(), topicNumbers(11, 12));
  press(order.PageDownBtn);
  order.OrderOption[1]->click();
  // With R&D in front, Alpha is at position 1, and nine moves take it to position 10. At ten rows
  // a page that is row 0 of page 2, so the last move also turns the page. Topic 11, which Alpha
  // passes there, becomes the last row of page 1.
  for (int i = 0; i < 9; ++i)
    press(order.MoveUpBtn);
  EXPECT_EQ(order.OrderCurrentView, 2);
  EXPECT_EQ(order.OrderChosenOption, 0);
  EXPECT_EQ(orderRows(), (QStringList{"Alpha", "Topic 12"}));
  press(order.NextBtn);
  const QStringList chosen = QStringList{"R&D", "Beta", "Gamma"} + topicNumbers(5, 11) + QStringList{"Alpha", "Topic 12"};
  // Next writes the order back into TopicData, from which the later steps and the compile take it.
  EXPECT_EQ(TopicData.names, chosen);
  EXPECT_EQ(TopicData.ticked, QList<int>(12, 1));

  // SmartFields: one, typed.
  SmartFieldWindow &fields = SmartFieldWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"SmartFieldWindow"});
  EXPECT_EQ(fields.SmartFieldLbl[0]->text(), QStringLiteral("<!Client!>"));
  EXPECT_TRUE(fields.SmartFieldLbl[1]->isHidden());
  EXPECT_EQ(fields.PageNum->text(), QStringLiteral("1/1"));
  fields.ReplacementTxt[0]->setText("Smith & Sons");
  press(fields.NextBtn);

  // Confirmation.
  ConfirmWindow &confirm = ConfirmWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"ConfirmWindow"});
  // The replacement is shown with its ampersand as typed.
  EXPECT_TRUE(confirm.Text1->toPlainText().endsWith("<!Client!> -> Smith & Sons\n"));
  EXPECT_EQ(compiles, 0);
  press(confirm.ConfirmBtn);

  // The compile, in the chosen order, with the typed text.
  ASSERT_EQ(shownWindows(), QStringList{"DCEWindow"});
  EXPECT_EQ(compiles, 1);
  // Cover and content summary go before the topics; the user section at position 3 follows them,
  // and the conclusion comes last.
  QStringList expected{"/p/cover.doc", "/p/summary.doc"};
  for (const QString &t : chosen)
    expected << "/doc/D/" + t + ".doc";
  expected << "/u/glossary.doc" << "/p/end.doc";
  EXPECT_EQ(inserted(), expected);
  EXPECT_TRUE(log.contains("replace <!Client!> -> Smith & Sons"));
  EXPECT_EQ(log.last(), QStringLiteral("save /out/demo.doc"));

  press(DCEWindow::instance().ReturnBtn);
  expectFreshMainWindow();
}

// The dependency window is skipped for two different reasons: the check is off although D lacks C
// and E, or the check is on and C needs nothing.
TEST_F(WorkflowTest, EveryOptionalStepSkippedCompilesInsideBuild) {
  const struct {
    const char *name;
    bool checkDepends; // the Deps Manual's D needs C and E
    QStringList tick;
  } cases[] = {
      {"check switched off", false, {"D", "A"}},
      {"nothing missing, one topic", true, {"C"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    choose(1);
    window->CheckDependsChk->setChecked(c.checkDepends);
    // With two topics the order step is switched off; with one it stays switched on and must be
    // skipped because there is nothing to order.
    window->DispModuleOrder->setChecked(c.tick.size() > 1 ? false : true);
    window->DisplayConf->setChecked(false);
    ASSERT_FALSE(window->SmartFieldChk->isChecked()); // no SmartFields
    tick(c.tick);
    const QStringList before = TopicData.names;
    QStringList onScreen;
    // Once Build returns, only the final state can be seen. This records whether the compile
    // window was already alone on the screen when the driver was started.
    atCompileStart = [&] { onScreen = shownWindows(); };
    log.clear();
    compiles = 0;

    build();
    // All of it ran within the press of Build.
    EXPECT_EQ(compiles, 1);
    EXPECT_EQ(onScreen, QStringList{"DCEWindow"});
    EXPECT_EQ(shownWindows(), QStringList{"DCEWindow"});
    // These flags say that the step before was not shown; HideDepends is false in the tree test
    // below, where the dependency window did open.
    EXPECT_TRUE(TopicOrderWindow::instance().HideDepends);
    EXPECT_TRUE(ConfirmWindow::instance().HideOrder);
    // Nothing added, the order untouched.
    EXPECT_EQ(TopicData.names, before);
    EXPECT_EQ(ticked().size(), c.tick.size());
    QStringList docs;
    // The documents follow the Product's topic order, not the order of ticking: "D", "A" must give
    // A.doc and then D.doc.
    for (const QString &t : before)
      if (c.tick.contains(t))
        docs << "/doc/DP/" + t + ".doc";
    EXPECT_EQ(inserted().filter("/doc/"), docs);
    EXPECT_EQ(log.last(), QStringLiteral("save /out/deps.doc"));
    if (!c.checkDepends) { // the tree was filled all the same
      // A lacks BC, E and Ghost, and D lacks C and E, which makes two topic nodes.
      EXPECT_EQ(DependenciesWindow::instance().TreeView1->topLevelItemCount(), 2);
    }

    // View, like Return, ends the Build and leads back to the main window.
    press(DCEWindow::instance().ViewBtn);
    expectFreshMainWindow();
    // expectFreshMainWindow() does not look at these three boxes, so they are set back by hand.
    window->CheckDependsChk->setChecked(true);
    window->DispModuleOrder->setChecked(true);
    window->DisplayConf->setChecked(true);
  }
}

TEST_F(WorkflowTest, EveryCancelReturnsToAFreshMainWindow) {
  // The values follow the order of the windows: the comparisons below pass through each step that
  // lies before the wanted one. They also number the rounds for the Product count.
  enum Step { Dependencies, Order, Fields, Confirm, Compiled };
  const struct {
    Step step;
    bool titleBar; // closed from the title bar instead of the button
  } cases[] = {
      {Dependencies, false}, {Dependencies, true}, {Order, false}, {Order, true}, {Fields, false},
      {Fields, true},        {Confirm, false},     {Confirm, true}, {Compiled, false}, {Compiled, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("step %1%2").arg(c.step).arg(c.titleBar ? ", title bar" : "").toStdString());
    choose(2); // from the third Product
    // Beta needs nothing, but Alpha lacks Gamma, so every round begins in the dependency window.
    tick({"Alpha", "Beta"});
    build();
    QWidget *at = &DependenciesWindow::instance();
    ImageButton *cancel = DependenciesWindow::instance().CancelBtn;
    if (c.step > Dependencies) {
      press(DependenciesWindow::instance().NextBtn);
      at = &TopicOrderWindow::instance();
      cancel = TopicOrderWindow::instance().CancelBtn;
      // Changes the order, as the text typed in the next step changes the SmartFields, so that the
      // return has something to discard.
      press(TopicOrderWindow::instance().MoveUpBtn);
    }
    if (c.step > Order) {
      press(TopicOrderWindow::instance().NextBtn);
      at = &SmartFieldWindow::instance();
      cancel = SmartFieldWindow::instance().CancelBtn;
      SmartFieldWindow::instance().ReplacementTxt[0]->setText("typed");
    }
    if (c.step > Fields) {
      press(SmartFieldWindow::instance().NextBtn);
      at = &ConfirmWindow::instance();
      cancel = ConfirmWindow::instance().CancelBtn;
    }
    if (c.step > Confirm) {
      press(ConfirmWindow::instance().ConfirmBtn);
      at = &DCEWindow::instance();
      cancel = DCEWindow::instance().ReturnBtn;
    }
    ASSERT_EQ(shownWindows(), QStringList{at->objectName()});
    // A Product listed meanwhile shows at once.
    save("Toolkit\\Products", QStringLiteral("Added %1").arg(c.step * 2 + c.titleBar), "X");
    if (c.titleBar)
      at->close();
    else
      press(cancel);
    expectFreshMainWindow();
    // Four Products from SetUp and one for each round so far: in round 5, the SmartField window
    // closed from its title bar, 4 + 5 + 1 = 10.
    EXPECT_EQ(window->ProductList->count(), 4 + c.step * 2 + c.titleBar + 1);
    // Leaving at the confirmation must not have made a driver; only the last two rounds get as far
    // as the compile.
    EXPECT_EQ(compiles, c.step == Compiled ? 1 : 0);
    compiles = 0;
  }
}

TEST_F(WorkflowTest, DependencyTreeGroupsAndPropagates) {
  choose(1);
  tick({"A", "AB", "D", "F"});
  build();
  DependenciesWindow &w = DependenciesWindow::instance();
  DependencyTree *tree = w.TreeView1;
  ASSERT_EQ(shownWindows(), QStringList{"DependenciesWindow"});
  EXPECT_TRUE(DependenciesModule::DependenciesFound);

  // Topics in the order checked, each with its missing prerequisites; F's
  // prerequisite A is ticked, so F has no node. AB's C and A's BC are both
  // there.
  QStringList shape;
  for (int t = 0; t < tree->topLevelItemCount(); ++t) {
    QTreeWidgetItem *topic = tree->topLevelItem(t);
    QStringList children;
    for (int i = 0; i < topic->childCount(); ++i)
      children << topic->child(i)->text(0);
    shape << topic->text(0) + ": " + children.join(", ");
    EXPECT_TRUE(topic->isExpanded());
  }
  // E is listed twice in A's row but gets one node, and the double blank in D's row makes no empty
  // one. Ghost gets a node although it is no topic.
  EXPECT_EQ(shape, (QStringList{"A: BC, E, Ghost", "AB: C", "D: C, E"}));

  // These pointers hold only until the next Build fills the tree anew; after that, nodes must be
  // looked up again, as is done at the end of this test.
  QTreeWidgetItem *a = tree->topicNode("A"), *ab = tree->topicNode("AB"), *d = tree->topicNode("D");
  QTreeWidgetItem *aBC = tree->prerequisiteNode("A", "BC"), *aE = tree->prerequisiteNode("A", "E");
  QTreeWidgetItem *aGhost = tree->prerequisiteNode("A", "Ghost");
  QTreeWidgetItem *abC = tree->prerequisiteNode("AB", "C");
  QTreeWidgetItem *dC = tree->prerequisiteNode("D", "C"), *dE = tree->prerequisiteNode("D", "E");
  // One character per node, in the order of the columns named below, x for checked.
  auto states = [&] {
    QString s;
    for (QTreeWidgetItem *n : {a, aBC, aE, aGhost, ab, abC, d, dC, dE})
      s += DependencyTree::isNodeChecked(n) ? 'x' : '.';
    return s;
  };
  // Changes one node only; whatever else changes in the string is the tree's own reaction.
  auto userSets = [](QTreeWidgetItem *n, bool on) { n->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); };

  //                              A BC E Gh AB C D C E
  userSets(abC, true);   // checks AB, not the C under D
  // The C under D names the same topic, yet it is a separate node and stays unchecked.
  EXPECT_EQ(states(), QStringLiteral("....xx..."));
  userSets(d, true);     // a topic node carries its prerequisites
  EXPECT_EQ(states(), QStringLiteral("....xxxxx"));
  userSets(dE, false);   // one of two left: D stays
  EXPECT_EQ(states(), QStringLiteral("....xxxx."));
  userSets(dC, false);   // none left: D unchecked
  EXPECT_EQ(states(), QStringLiteral("....xx..."));
  userSets(aGhost, true); // names no topic: A untouched
  EXPECT_EQ(states(), QStringLiteral("...xxx..."));
  userSets(aE, true);
  EXPECT_EQ(states(), QStringLiteral("x.xxxx..."));
  userSets(a, false);
  // Unchecking a topic node clears all its prerequisites, Ghost included, although Ghost alone had
  // not been able to check A.
  EXPECT_EQ(states(), QStringLiteral("....xx..."));
  userSets(aE, true);
  // A is checked again by E alone; BC and Ghost stay as they were.
  EXPECT_EQ(states(), QStringLiteral("x.x.xx..."));

  // A collapsed node opens again at once.
  tree->collapseItem(a);
  EXPECT_TRUE(a->isExpanded());

  // Next ticks each checked prerequisite that is a topic, once.
  press(w.NextBtn);
  // D's node is unchecked and D is still ticked: the tree only adds topics and takes none away. C
  // comes from under AB and E from under A, each put in its place in the topic order.
  EXPECT_EQ(ticked(), (QStringList{"A", "AB", "C", "D", "E", "F"}));
  EXPECT_EQ(shownWindows(), QStringList{"TopicOrderWindow"});
  EXPECT_FALSE(TopicOrderWindow::instance().HideDepends);
  EXPECT_EQ(TopicOrderModule::OrderData.OrderNames, (QStringList{"A", "AB", "C", "D", "E", "F"}));

  // The next Build starts from an empty tree.
  press(TopicOrderWindow::instance().CancelBtn);
  choose(1);
  tick({"AB", "D"});
  build();
  // The same tree widget is filled again: AB lacks C, and D lacks C and E.
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_FALSE(DependencyTree::isNodeChecked(tree->prerequisiteNode("AB", "C")));
  press(w.NextBtn); // nothing checked: nothing added
  EXPECT_EQ(ticked(), (QStringList{"AB", "D"}));
}

// The ten boxes serve both pages, so turning a page must store the texts under their field numbers
// and then load those of the new page.
TEST_F(WorkflowTest, SmartFieldPagesKeepWhatWasTyped) {
  choose(3);
  window->DispModuleOrder->setChecked(false);
  tick({"One"});
  build();
  SmartFieldWindow &w = SmartFieldWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"SmartFieldWindow"});
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("1/2"));
  EXPECT_TRUE(w.PageDownBtn->isDisabled());
  EXPECT_FALSE(w.PageUpBtn->isDisabled());
  EXPECT_EQ(w.SmartFieldLbl[1]->text(), QStringLiteral("<!A&B!>"));
  for (int k = 0; k < 10; ++k) {
    EXPECT_FALSE(w.ReplacementTxt[k]->isHidden());
    EXPECT_TRUE(w.ReplacementTxt[k]->text().isEmpty());
  }
  w.ReplacementTxt[0]->setText("first");
  // The blanks around the word must survive, since a replacement is taken exactly as typed.
  w.ReplacementTxt[9]->setText(" tenth ");

  press(w.PageUpBtn);
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("2/2"));
  EXPECT_TRUE(w.PageUpBtn->isDisabled());
  EXPECT_FALSE(w.PageDownBtn->isDisabled());
  EXPECT_EQ(w.SmartFieldLbl[0]->text(), QStringLiteral("<!Field 11!>"));
  EXPECT_TRUE(w.SmartFieldLbl[1]->isHidden());
  EXPECT_TRUE(w.ReplacementTxt[1]->isHidden());
  EXPECT_FALSE(w.ReplacementTxt[1]->isEnabled());
  // Box 0 held "first" a moment ago; now it stands for field 11, for which nothing has been typed.
  EXPECT_TRUE(w.ReplacementTxt[0]->text().isEmpty());
  w.ReplacementTxt[0]->setText("eleventh");
  press(w.PageUpBtn); // already on the last page: stays there
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("2/2"));
  press(w.PageDownBtn);
  EXPECT_EQ(w.ReplacementTxt[0]->text(), QStringLiteral("first"));
  press(w.PageUpBtn);
  EXPECT_EQ(w.ReplacementTxt[0]->text(), QStringLiteral("eleventh"));

  // The SmartField list changes while the step runs: the Build goes on with
  // the list it started with.
  save("SF\\SmartFields", "SmartField12", "<!Late!>");
  press(w.NextBtn);
  ASSERT_EQ(SmartFieldModule::Fields.size(), 11);
  EXPECT_EQ(SmartFieldModule::SmartFieldCount, 11);
  // Eleven texts and the slot at index 0. Box k, counted from 0, on page p belongs to index 10 *
  // (p - 1) + k + 1: box 9 of page 1 to 10, box 0 of page 2 to 11. Fields counts from 0, so field
  // 11 is Fields[10].
  EXPECT_EQ(SmartFieldModule::Replacements.size(), 12);
  EXPECT_EQ(SmartFieldModule::Replacements[1], QStringLiteral("first"));
  EXPECT_EQ(SmartFieldModule::Replacements[10], QStringLiteral(" tenth "));
  EXPECT_EQ(SmartFieldModule::Replacements[11], QStringLiteral("eleventh"));
  EXPECT_EQ(SmartFieldModule::Fields[10].token, QStringLiteral("<!Field 11!>"));
  EXPECT_EQ(SmartFieldModule::Fields[10].text, QStringLiteral("eleventh"));
  const QString shown = ConfirmWindow::instance().Text1->toPlainText();
  // Fields left empty are still listed, with nothing after the arrow.
  EXPECT_TRUE(shown.contains("<!Field 1!> -> first\n<!A&B!> -> \n<!Field 3!> -> \n"));
  EXPECT_FALSE(shown.contains("<!Late!>"));
  press(ConfirmWindow::instance().ConfirmBtn);
  EXPECT_TRUE(log.contains("replace <!Field 11!> -> eleventh"));
  // An empty text is a replacement too: the token is taken out of the manual, not left standing.
  EXPECT_TRUE(log.contains("replace <!A&B!> -> "));
  EXPECT_FALSE(log.join(' ').contains("<!Late!>"));

  // A new Build opens on page 1 with empty boxes.
  press(DCEWindow::instance().ReturnBtn);
  choose(3);
  tick({"One"});
  build();
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("1/2"));
  EXPECT_TRUE(w.ReplacementTxt[0]->text().isEmpty());
  EXPECT_EQ(w.SmartFieldLbl[0]->text(), QStringLiteral("<!Field 1!>"));
}

TEST_F(WorkflowTest, ConfirmationOfTheExample) {
  choose(2);
  tick({"Alpha", "Beta"});
  build();
  press(DependenciesWindow::instance().NextBtn); // Gamma not added
  press(TopicOrderWindow::instance().NextBtn);
  SmartFieldWindow::instance().ReplacementTxt[0]->setText("Smith");
  press(SmartFieldWindow::instance().NextBtn);
  // ConfirmText() ends its lines with a carriage return and a line feed, while the text box gives
  // back line feeds only, hence the conversion in the second comparison.
  const QString expected = QStringLiteral("Cover Page: Standard\r\n"
                                          "\r\n"
                                          "Content Summary\r\n"
                                          "\r\n"
                                          "Topics:\r\n"
                                          "\r\n"
                                          "  + Alpha\r\n"
                                          "  + Beta\r\n"
                                          "Glossary\r\n"
                                          "\r\n"
                                          "\r\n"
                                          "Conclusion\r\n"
                                          "\r\n"
                                          "-----\r\n"
                                          "SmartFields:\r\n"
                                          "\r\n"
                                          "<!Client!> -> Smith\r\n");
  // The text is made afresh at each call from the current choices, so the cases below can change
  // the main window and ask again without another Build.
  EXPECT_EQ(ConfirmWindow::ConfirmText(), expected);
  EXPECT_EQ(ConfirmWindow::instance().Text1->toPlainText(), QString(expected).replace("\r\n", "\n"));
  EXPECT_EQ(shownWindows(), QStringList{"ConfirmWindow"});

  // Other layouts of the same Build.
  const struct {
    const char *name;
    std::function<void()> change;
    QString text;
  } cases[] = {
      {"nothing optional",
       [&] {
         for (QCheckBox *b : {window->CoverPage, window->CourseBrief, window->Conclusion, window->UserDef[2],
                              window->SmartFieldChk})
           b->setChecked(false);
       },
       "Topics:\r\n\r\n  + Alpha\r\n  + Beta\r\n"},
      {"two sections at one place, one before any part",
       [&] {
         window->UserDef[1]->setText("Preface");
         window->UserDef[1]->setChecked(true);
         window->UserDef[2]->setChecked(true);
         window->TOC->setChecked(true);
         // Position 0 puts Preface even before the table of contents. Index shares position 3 with
         // Glossary, and the lower section number, 2 before 3, goes first.
         RegistryModule::Options.UserDefinedPositions[1] = 0;
         RegistryModule::Options.UserDefinedPositions[3] = 3;
         window->UserDef[3]->setText("Index");
         window->UserDef[3]->setChecked(true);
       },
       "Preface\r\n\r\nTable of Contents\r\n\r\nTopics:\r\n\r\n  + Alpha\r\n  + Beta\r\nGlossary\r\n\r\nIndex\r\n\r\n"},
  };
  // The order of the cases matters: the second ticks its parts on top of the first, which has
  // unticked all optional ones.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(ConfirmWindow::ConfirmText(), c.text);
  }
}

// With the dependency check off as well, Build leads straight to the SmartFields, which must be
// open alone and on their first page.
TEST_F(WorkflowTest, OrderStepSkippedStartsTheNextStepOnce) {
  // "Display Order Screen" ticked but one topic; then unticked with two.
  for (int topicsTicked : {1, 2}) {
    SCOPED_TRACE(topicsTicked);
    choose(2);
    window->CheckDependsChk->setChecked(false);
    window->DispModuleOrder->setChecked(topicsTicked == 1);
    tick(topicsTicked == 1 ? QStringList{"Beta"} : QStringList{"R&D", "Beta"});
    build();
    EXPECT_EQ(shownWindows(), QStringList{"SmartFieldWindow"});
    EXPECT_EQ(SmartFieldWindow::instance().PageNum->text(), QStringLiteral("1/1"));
    EXPECT_EQ(TopicData.size(), 12); // TopicData untouched: every topic, unticked ones too
    press(SmartFieldWindow::instance().CancelBtn);
    window->CheckDependsChk->setChecked(true);
    window->DispModuleOrder->setChecked(true);
  }
}

} // namespace

// A Product made with the Toolkit keeps its dependency tables and SmartFields
// under Toolkit\<key>: the Build reads them there. The same tables under the
// bare key, which belong to no Product here, must not be read.
TEST_F(WorkflowTest, AToolkitProductsTablesAreReadUnderToolkit) {
  // Toolkit Products are kept in a list of their own and come after the four installed ones, so
  // this one is number 4.
  save("Toolkit\\Products", "Made Here", "TK");
  const QStringList names{"Basics", "Advanced"};
  for (const QString &n : names)
    save("Toolkit\\TK\\Topics", n, "/doc/TK/" + n + ".doc");
  // Basics is row 0 and needs nothing; Advanced is row 1.
  dependencies("Toolkit\\TK", names, {"", "0"}); // Advanced needs Basics
  save("Toolkit\\TK\\SmartFields", "SmartField1", "<!Made Field!>");
  save("Toolkit\\TK\\Options", "DefaultOutputFile", "/out/made.doc");
  // Decoys where an installed Product of that key would keep them.
  dependencies("TK", names, {"1", ""});
  // The decoy matrix turns the need around. If it were read, the ticked Advanced would lack
  // nothing and the dependency window would not open; the decoy token would show up in the
  // SmartField step.
  save("TK\\SmartFields", "SmartField1", "<!Decoy!>");
  // The main window was loaded before this Product was saved, so its list must be read again.
  window->ReadProductListsAndFill();
  ASSERT_EQ(window->ProductList->itemText(4), QStringLiteral("Made Here"));
  choose(4);
  window->TOC->setChecked(false); // ticked by default, with no document named
  window->SmartFieldChk->setChecked(true);
  tick({"Advanced"});
  build();

  DependenciesWindow &deps = DependenciesWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"DependenciesWindow"});
  EXPECT_EQ(deps.TreeView1->topLevelItemCount(), 1);
  QTreeWidgetItem *basics = deps.TreeView1->prerequisiteNode("Advanced", "Basics");
  ASSERT_NE(basics, nullptr);
  basics->setCheckState(0, Qt::Checked);
  press(deps.NextBtn);

  ASSERT_EQ(shownWindows(), QStringList{"TopicOrderWindow"});
  press(TopicOrderWindow::instance().NextBtn);

  SmartFieldWindow &fields = SmartFieldWindow::instance();
  ASSERT_EQ(shownWindows(), QStringList{"SmartFieldWindow"});
  EXPECT_EQ(fields.SmartFieldLbl[0]->text(), QStringLiteral("<!Made Field!>"));
  EXPECT_TRUE(fields.SmartFieldLbl[1]->isHidden());
  fields.ReplacementTxt[0]->setText("Here");
  press(fields.NextBtn);
  press(ConfirmWindow::instance().ConfirmBtn);

  // Basics, added by the dependency step, comes before Advanced because it is first in the
  // Product's topic order.
  EXPECT_EQ(inserted(), (QStringList{"/doc/TK/Basics.doc", "/doc/TK/Advanced.doc"}));
  EXPECT_TRUE(log.contains("replace <!Made Field!> -> Here"));
  EXPECT_FALSE(log.contains("replace <!Decoy!> -> Here"));
  EXPECT_EQ(log.last(), QStringLiteral("save /out/made.doc"));
  press(DCEWindow::instance().ReturnBtn);
}
