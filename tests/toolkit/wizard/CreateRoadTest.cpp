// The wizard's road for a new Product, from the welcome page to the pages
// after the topics, and the checks on it.
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>

#include "tests/toolkit/wizard/PageFixture.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create20.h"
#include "toolkit/wizard/Create3.h"
#include "toolkit/wizard/Create4.h"
#include "toolkit/wizard/Create5.h"
#include "toolkit/wizard/Create6.h"
#include "toolkit/wizard/Create7.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"

namespace {

// Goes through the page's own CreateTopic, since text that is merely typed into the boxes does not
// count as a topic.
void addTopic(const QString &name, const QString &path) {
  Create8 &p = Create8::instance();
  p.TopicName->setText(name);
  p.TopicPath->setText(path);
  p.CreateTopic();
}

QStringList entries(const QComboBox *box) {
  QStringList l;
  for (int k = 0; k < box->count(); ++k)
    l << box->itemText(k);
  return l;
}

// Walks the pages by calling NextPage on each, so every step also proves that the page before it
// accepted its input. The store is dumped at the start and compared at the end.
TEST_F(PageTest, CreateRoadRunsThroughTopicOrderAndDependenciesWithTwoTopics) {
  const QString before = storeDump();
  WizardPage::enter(&Create1::instance());
  Create1::instance().NextPage();

  Create2 &setup = Create2::instance();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&setup});
  EXPECT_EQ(setup.Label1->text(), "Create A Product Wizard");
  EXPECT_TRUE(setup.ProductKey->isEnabled());
  type(setup.ProductName, "Field Guide");
  EXPECT_EQ(setup.ProductKey->text(), "Field Guide");
  setup.ProductKey->setText("FG");
  // The keystroke lands after the existing text, making the name "Field Guides". The whole name is
  // copied to the key, so the "FG" set by hand is replaced rather than extended.
  type(setup.ProductName, "s");
  EXPECT_EQ(setup.ProductKey->text(), "Field Guides"); // the key follows the name again
  setup.NextPage();

  Create3 &covers = Create3::instance();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&covers});
  covers.CoverPage1->setText("/docs/cover.doc");
  covers.CoverPage1Name->setText("Plain");
  covers.CoverPage3Name->setText("Fancy"); // a name without a path passes
  covers.NextPage();

  Create4 &coverOptions = Create4::instance();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&coverOptions});
  // Only named cover pages get an entry. Cover page 2 has no name, so list position 1 belongs to
  // cover page 3, whose number counted from zero is 2.
  EXPECT_EQ(entries(coverOptions.DefaultCoverPage), QStringList({"Plain", "Fancy"}));
  EXPECT_FALSE(coverOptions.AllowUseAlternateCoverPage->isChecked()); // cover page 2 has no name
  EXPECT_TRUE(coverOptions.AllowNoCoverPage->isChecked());
  EXPECT_TRUE(coverOptions.DefaultCover->isChecked());
  coverOptions.DefaultCoverPage->setCurrentIndex(1);
  EXPECT_EQ(coverOptions.defaultCoverPageText(), "2"); // the third cover page, whatever its list position
  coverOptions.NextPage();

  // The casts give the three pages one common type, which the braced list needs. Each page starts
  // with an empty path and an unticked show box, and passes Next that way.
  for (PartOptionsPage *part : {static_cast<PartOptionsPage *>(&Create5::instance()),
                                static_cast<PartOptionsPage *>(&Create6::instance()),
                                static_cast<PartOptionsPage *>(&Create7::instance())}) {
    ASSERT_EQ(shownWindows(), QList<QWidget *>{part});
    EXPECT_EQ(part->NextBtn->caption(), "Next >");
    EXPECT_FALSE(part->showBox->isChecked());
    EXPECT_TRUE(part->pathBox->text().isEmpty());
    part->NextPage();
  }

  Create8 &topics = Create8::instance();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&topics});
  EXPECT_EQ(topics.i, 0);
  addTopic("Safety", "/docs/safety.doc");
  addTopic("Tools", "/docs/tools.doc");
  addTopic("Repairs", "/docs/repairs.doc");
  topics.NextPage();
  EXPECT_EQ(topics.thisTopicCount, 3);

  Create20 &order = Create20::instance();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&order});
  // Three topics fit on a single page of the order list, so there is nowhere to page to in either
  // direction.
  EXPECT_EQ(order.PageNum->text(), "1/1");
  EXPECT_TRUE(order.PageDownBtn->isDisabled());
  EXPECT_TRUE(order.PageUpBtn->isDisabled());
  press(order.MoveUpBtn); // Safety one place later
  // The choice moves along with the topic, from place 0 to place 1, so another press would move
  // Safety again.
  EXPECT_EQ(order.OrderChosenOption, 1);
  order.NextPage();

  // The order is handed back to the topics page, list included.
  EXPECT_EQ(topics.TopicNames, QStringList({"Tools", "Safety", "Repairs"}));
  // Paths have to move together with their names; otherwise Tools would end up with the document
  // of Safety.
  EXPECT_EQ(topics.TopicPaths, QStringList({"/docs/tools.doc", "/docs/safety.doc", "/docs/repairs.doc"}));
  EXPECT_EQ(entries(topics.Topics), topics.TopicNames);

  Create9 &deps = Create9::instance();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&deps});
  EXPECT_EQ(entries(deps.Topics), topics.TopicNames);
  ASSERT_EQ(deps.DependsList->count(), 2); // every topic but Tools
  deps.Topics->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // test emits it itself.
  emit deps.Topics->activated(2);          // Repairs needs Tools and Safety
  deps.DependsList->item(1)->setSelected(true);
  deps.DependsList->item(0)->setSelected(true);
  // The items were selected in reverse, 1 and then 0, yet the text is "0 1": it follows the list
  // order, not the order of selection. The chosen topic is number 2, so the numbers of the two
  // before it match their rows in the list.
  EXPECT_EQ(deps.Depends[2], "0 1");
  EXPECT_EQ(deps.Depends[0], "");
  deps.NextPage();
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Create10::instance()});

  // Back from the sections returns to the dependencies, as they were.
  Create10::instance().PreviousPage();
  ASSERT_EQ(shownWindows(), QList<QWidget *>{&deps});
  EXPECT_EQ(deps.Depends[2], "0 1");
  deps.leave();

  EXPECT_EQ(storeDump(), before); // nothing is written before the save page
}

// With one topic there is nothing to order or depend on, so Next leads from the topics straight to
// the sections, and Back returns the same way.
TEST_F(PageTest, CreateRoadSkipsOrderAndDependenciesWithOneTopic) {
  // These entries refer to topics 1 and 2, which will not exist in this run. If they survived the
  // skipped page, the single topic would carry dependencies on nothing.
  Create9::instance().Depends = QStringList({"1 2", "", "0"}); // left by an earlier run
  Create8 &topics = Create8::instance();
  WizardPage::enter(&topics);
  // Entering a page that has been shown before does not run its init, so the test calls it to
  // start with no topics.
  topics.init();
  topics.NextPage(); // no topic yet
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, "Invalid Number Of Topics");
  addTopic("Only", "/docs/only.doc");
  // A name left in the box without CreateTopic is dropped on Next: the count stays 1 and the box
  // is emptied.
  topics.TopicName->setText("typed, not created");
  topics.NextPage();
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Create10::instance()});
  EXPECT_EQ(topics.thisTopicCount, 1);
  EXPECT_EQ(topics.TopicNames, QStringList({"Only"}));
  EXPECT_EQ(Create9::instance().Depends, QStringList({"", ""}));
  EXPECT_TRUE(topics.TopicName->text().isEmpty());

  // Back from the sections returns to the topics page itself.
  Create10::instance().PreviousPage();
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&topics});
  topics.leave();
}

// Entry 0 of both lists belongs to cover page 1, entry 2 to cover page 3.
struct CoverCase {
  const char *what;
  QStringList paths, names;
  const char *title; // empty: Create4 follows
};

TEST_F(PageTest, CoverPageChecksRunInOrder) {
  // Cover page 1 is required, names must differ, and a path needs a name. The fifth row breaks the
  // last two rules at once, with X used twice and path b unnamed, and the duplicate is what gets
  // reported. Empty names do not count as duplicates: the sixth row has two of them and is refused
  // for the missing name. Names are compared with case, so "Blue" and "blue" may stand together.
  const QList<CoverCase> cases = {
      {"all empty", {"", "", ""}, {"", "", ""}, "Missing Cover Page"},
      {"only cover page 2", {"", "b", ""}, {"", "B", ""}, "Missing Cover Page"},
      {"same name 1 and 3", {"a", "", ""}, {"Blue", "", "Blue"}, "Invalid Cover Page Name"},
      {"names differing in case", {"a", "", ""}, {"Blue", "", "blue"}, ""},
      {"duplicate before missing name", {"a", "b", ""}, {"X", "", "X"}, "Invalid Cover Page Name"},
      {"paths without names", {"a", "b", "c"}, {"A", "", ""}, "Missing Cover Page Name"},
      {"name without path", {"a", "", ""}, {"A", "B", ""}, ""},
  };
  Create3 &covers = Create3::instance();
  for (const CoverCase &c : cases) {
    SCOPED_TRACE(c.what);
    dialogs::clearShown();
    // A row that passes leaves Create4 visible, which would spoil the window check of the next
    // row.
    for (QWidget *w : shownWindows())
      w->hide();
    WizardPage::enter(&covers);
    covers.init();
    for (int n = 1; n <= 3; ++n) {
      covers.pathBox(n)->setText(c.paths[n - 1]);
      covers.nameBox(n)->setText(c.names[n - 1]);
    }
    covers.NextPage();
    if (*c.title) {
      ASSERT_EQ(dialogs::shown().size(), 1);
      EXPECT_EQ(dialogs::shown()[0].title, QString::fromUtf8(c.title));
      EXPECT_EQ(shownWindows(), QList<QWidget *>{&covers});
    } else {
      EXPECT_TRUE(dialogs::shown().isEmpty());
      EXPECT_EQ(shownWindows(), QList<QWidget *>{&Create4::instance()});
    }
  }
}

// The stored key is "MINE" and the typed one "mine", so the test for a key in use ignores case.
// The refusal empties the key box alone; the name and the course title stay for another try.
TEST_F(PageTest, AKeyInUseIsClearedAndRefused) {
  put("Toolkit\\Products", "Mine", "MINE");
  put("Toolkit\\MINE\\Options", "DefaultCourseName", "t");
  Create2 &setup = Create2::instance();
  WizardPage::enter(&setup);
  setup.init();
  setup.ProductName->setText("Other");
  setup.ProductKey->setText("mine");
  setup.DefaultCourseName->setText("Title");
  setup.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, "Invalid Product Key");
  EXPECT_EQ(script.shown()[0].text, "Sorry - this Product key already exists. Please enter another, unique, key.");
  EXPECT_TRUE(setup.ProductKey->text().isEmpty());
  EXPECT_EQ(setup.ProductName->text(), "Other");
  EXPECT_EQ(setup.DefaultCourseName->text(), "Title");
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&setup});
}

TEST_F(PageTest, BrowseTakesAChosenFileAndCancelChangesNothing) {
  Create5 &part = Create5::instance();
  WizardPage::enter(&part);
  part.init();
  script.cancelFile();
  press(part.Browse1Btn);
  EXPECT_TRUE(part.pathBox->text().isEmpty());
  EXPECT_FALSE(part.showBox->isChecked()); // no path rule for a cancelled dialog

  script.chooseFile("/docs/summary.doc");
  press(part.Browse1Btn);
  EXPECT_EQ(part.pathBox->text(), "/docs/summary.doc");
  // Choosing a file ticks all three boxes, just as typing a path does.
  EXPECT_TRUE(part.allowNoBox->isChecked() && part.showBox->isChecked() && part.defaultBox->isChecked());

  // Sets the page apart from what the last chosen file left, so a cancelled dialog that still
  // applied the old path or the tick rule would show.
  part.showBox->setChecked(false);
  part.pathBox->setText("/docs/typed.doc");
  script.cancelFile();
  press(part.Browse1Btn);
  EXPECT_EQ(part.pathBox->text(), "/docs/typed.doc");
  EXPECT_FALSE(part.showBox->isChecked());
  ASSERT_EQ(script.shown().size(), 3);
  EXPECT_EQ(script.shown()[2].title, "Browse For Course Briefing");
  // The dialog proposes the file last chosen through Browse, not "/docs/typed.doc", which was in
  // the path box when it opened.
  EXPECT_EQ(script.shown()[2].proposedName, "/docs/summary.doc");

  // Typing ticks all three boxes again; emptying the path leaves them.
  type(part.pathBox, "x");
  EXPECT_TRUE(part.showBox->isChecked());
  // One box is unticked before the path is deleted. If emptying the path also ran the tick rule,
  // the box would come back ticked.
  part.defaultBox->setChecked(false);
  part.pathBox->selectAll();
  QTest::keyClick(part.pathBox, Qt::Key_Delete);
  EXPECT_TRUE(part.pathBox->text().isEmpty());
  EXPECT_FALSE(part.defaultBox->isChecked());
}

} // namespace

namespace {

// The topic page's Browse keeps its title and its Word filter first, and
// offers every kind of document the Build takes as a second filter, so a
// topic of another kind is chosen, not typed.
TEST_F(PageTest, TopicBrowseOffersEveryKindTheBuildTakes) {
  Create8 &topics = Create8::instance();
  enterByNext(topics);
  script.chooseFile("/docs/Cleaning.docx");
  press(topics.Browse1Btn);
  EXPECT_EQ(topics.TopicPath->text(), "/docs/Cleaning.docx");
  ASSERT_EQ(script.shown().size(), 1);
  const dialogs::Shown browse = script.shown()[0];
  EXPECT_EQ(browse.title, "Browse For Course Briefing");
  // toNameFilters gives Qt's form, in which ";;" separates the filters.
  const QStringList filters = dialogs::toNameFilters(browse.filter).split(";;");
  ASSERT_EQ(filters.size(), 2) << browse.filter.toStdString();
  EXPECT_EQ(filters[0], "Word Documents (*.doc)");
  // The filter is cut at spaces and brackets so that whole patterns are compared. A plain text
  // search for "*.doc" would also succeed inside "*.docx".
  for (const QString &kind : {"*.doc", "*.docx", "*.rtf", "*.odt", "*.fodt"})
    EXPECT_TRUE(filters[1].split(QRegularExpression("[ ()]"), Qt::SkipEmptyParts).contains(kind))
        << kind.toStdString() << " in " << filters[1].toStdString();
  // The default extension stays ".doc", and the chosen "/docs/Cleaning.docx" still keeps its own.
  EXPECT_EQ(browse.defaultExtension, ".doc");
}

} // namespace
