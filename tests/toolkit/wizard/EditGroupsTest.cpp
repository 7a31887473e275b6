// Each edit group of an existing Product: what its pages show of the stored
// values, what its Finish writes (exactly those values, in order), and that
// Back, Exit and a refused save write nothing.
#include <QListWidget>
#include <QRadioButton>

#include "tests/support/RefusingStore.h"
#include "tests/toolkit/wizard/PageFixture.h"
#include "toolkit/shell/Edit2.h"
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

// Keeps the order of the box, so comparisons with it check the sequence as well as the names.
QStringList entries(const QComboBox *box) {
  QStringList l;
  for (int k = 0; k < box->count(); ++k)
    l << box->itemText(k);
  return l;
}

// Follows one rename through a refusal and then a Finish. The key DEMO stays fixed throughout;
// only the display name that leads to it changes, so the Product's own settings need not move.
TEST_F(PageTest, ProductSettingsRenameTheEntryAndKeepTheStoredTitle) {
  putRows("Products", rows({{"Demo", "DEMO"}, {"Other", "OTH"}}));
  putRows("DEMO\\Options", rows({{"DefaultCourseName", "%USERNAME% course"}, {"ShowTOC", "1"}}));
  chooseProduct("Demo", "DEMO", false);
  Create2 &setup = Create2::instance();
  openForEdit(setup);
  EXPECT_EQ(setup.Label1->text(), "Edit A Product");
  EXPECT_EQ(setup.NextBtn->caption(), "Finish");
  EXPECT_FALSE(setup.ProductKey->isEnabled());
  EXPECT_EQ(setup.ProductKey->text(), "DEMO");
  EXPECT_EQ(setup.ProductName->text(), "Demo");
  EXPECT_EQ(setup.DefaultCourseName->text(), "%USERNAME% course"); // as stored, not expanded

  // Another Product's name in the same list is refused; nothing is written.
  const QString before = storeDump();
  // Differs from the stored "Other" only in case, so the comparison of names has to ignore case to
  // refuse it.
  setup.ProductName->setText("other");
  setup.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, "Invalid Product Name");
  EXPECT_EQ(storeDump(), before);
  EXPECT_EQ(setup.ProductKey->text(), "DEMO");

  setup.ProductName->setText("Demo Renamed");
  setup.NextPage();
  // The renamed entry stands last because the old value goes and a new one is added; a registry
  // value is found by its name. DefaultCourseName likewise moves behind ShowTOC when it is
  // rewritten.
  EXPECT_EQ(keyRows("Products"), rows({{"Other", "OTH"}, {"Demo Renamed", "DEMO"}}));
  EXPECT_EQ(keyRows("DEMO\\Options"), rows({{"ShowTOC", "1"}, {"DefaultCourseName", "%USERNAME% course"}}));
  // The text alone would not show a change of type, so the expandable mark is checked separately.
  EXPECT_TRUE(GetStoredMachineSetting("Tovu", "DEMO\\Options", "DefaultCourseName").expandable);
  EXPECT_EQ(toolkit::state().ProductName, "Demo Renamed");
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
  EXPECT_FALSE(setup.edit());
}

// Two pages form this group: Create3 holds the cover page names and paths, Create4 the options,
// and only the Finish on the second one writes. Cover page 2 is left out of the stored rows, to
// tell a position in the list from a cover page number.
TEST_F(PageTest, CoverPagesFinishWritesTheTenValuesAndKeepsTheDefaultCoverPage) {
  putRows("Toolkit\\K\\Options",
          rows({{"CoverPage1", "c1.doc"}, {"CoverPage1Name", "One"}, {"CoverPage3", "c3.doc"}, {"CoverPage3Name", "Three"},
                {"AllowNoCoverPage", "0"}, {"AllowUseAlternateCoverPage", "1"}, {"DefaultCover", "0"},
                {"DefaultCoverPage", "2"}, {"ShowTOC", "1"}}));
  // With true as the last argument the Product's key lies below Toolkit, hence
  // "Toolkit\\K\\Options"; the tests that pass false use the key directly.
  chooseProduct("Mine", "K", true);
  Create3 &covers = Create3::instance();
  Create4 &options = Create4::instance();

  // Back and Exit write nothing.
  const QString before = storeDump();
  openForEdit(covers);
  covers.PreviousPage();
  openForEdit(covers);
  covers.NextPage();
  // Exit is taken from the second page, after Next has already carried the first page's values
  // forward, so this covers values held between the pages as well.
  options.ExitPage();
  EXPECT_EQ(storeDump(), before);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
  EXPECT_FALSE(covers.edit());

  openForEdit(covers);
  EXPECT_EQ(covers.CoverPage3->text(), "c3.doc");
  EXPECT_EQ(covers.NextBtn->caption(), "Next >");
  covers.NextPage();
  EXPECT_EQ(options.NextBtn->caption(), "Finish");
  EXPECT_FALSE(options.AllowNoCoverPage->isChecked());
  EXPECT_TRUE(options.AllowUseAlternateCoverPage->isChecked());
  EXPECT_FALSE(options.DefaultCover->isChecked());
  // The box lists only the cover pages that exist, so "Three" is at position 1 while its stored
  // number is 2. A Finish that wrote the position would store 1 and lose the default.
  EXPECT_EQ(entries(options.DefaultCoverPage), QStringList({"One", "Three"}));
  EXPECT_EQ(options.DefaultCoverPage->currentText(), "Three"); // the stored default, cover page 3
  options.NextPage();
  // ShowTOC is not part of the group and keeps its place at the front. The missing cover page 2 is
  // written as empty values, so all ten are present afterwards.
  EXPECT_EQ(keyRows("Toolkit\\K\\Options"),
            rows({{"ShowTOC", "1"}, {"CoverPage1", "c1.doc"}, {"CoverPage2", ""}, {"CoverPage3", "c3.doc"},
                  {"CoverPage1Name", "One"}, {"CoverPage2Name", ""}, {"CoverPage3Name", "Three"},
                  {"AllowNoCoverPage", "0"}, {"AllowUseAlternateCoverPage", "1"}, {"DefaultCover", "0"},
                  {"DefaultCoverPage", "2"}}));
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
  EXPECT_FALSE(covers.edit());
  // The page object is shared with the other uses of the wizard, so the caption set for editing
  // has to be put back.
  EXPECT_EQ(options.NextBtn->caption(), "Next >");
}

// The default cover page read as Tovu reads it; one that names no listed
// cover page is shown unselected and kept as stored.
TEST_F(PageTest, CoverPagesFinishWithNothingChangedKeepsTheDefaultCoverPageTovuReads) {
  // The numbers count from zero: " 02" is read as 2 and selects cover page 3, and "x" is read as 0
  // and selects the first. "1" means the absent cover page 2 and "7" lies past the end, so nothing
  // is selected, yet both numbers survive the Finish.
  const struct {
    const char *stored, *shown, *written;
  } cases[] = {{" 02", "Three", "2"}, {"00", "One", "0"}, {"1", "", "1"}, {"7", "", "7"}, {"x", "One", "0"}};
  chooseProduct("Mine", "K", true);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    putRows("Toolkit\\K\\Options", rows({{"CoverPage1", "c1.doc"}, {"CoverPage1Name", "One"}, {"CoverPage3", "c3.doc"},
                                           {"CoverPage3Name", "Three"}, {"DefaultCoverPage", c.stored}}));
    openForEdit(Create3::instance());
    Create3::instance().NextPage();
    EXPECT_EQ(Create4::instance().DefaultCoverPage->currentText(), QString::fromLatin1(c.shown));
    Create4::instance().NextPage();
    EXPECT_EQ(GetMachineSetting(tree::kApp, "Toolkit\\K\\Options", "DefaultCoverPage", QString()), QString::fromLatin1(c.written));
    Edit2::instance().hide();
  }
}

// One row for each of three pages that share the same behaviour under different value names. The
// four names stand in the order in which a Finish writes them.
struct PartCase {
  PartOptionsPage *page;
  const char *allowNo, *show, *defaultValue, *path;
  // Differs between pages because the stored text is unreadable and each page falls back to its
  // own default: "1" for DefaultTOC, "0" for the other two.
  const char *defaultWritten; // what a Finish without changes stores as the default
};

TEST_F(PageTest, PartOptionsShowWhatTovuReadsAndFinishWritesTheFourValues) {
  const QList<PartCase> cases = {
      {&Create5::instance(), "AllowNoContentSummary", "ShowContentSummary", "DefaultContentSummary",
       "ContentSummaryPath", "0"},
      {&Create6::instance(), "AllowNoTOC", "ShowTOC", "DefaultTOC", "TOCPath", "1"},
      {&Create7::instance(), "AllowNoConclusion", "ShowConclusion", "DefaultConclusion", "ConclusionPath", "0"},
  };
  chooseProduct("Demo", "DEMO", false);
  for (const PartCase &c : cases) {
    SCOPED_TRACE(c.page->objectName().toStdString());
    // The three pages write to the same Options key, so without a new store the rows of one case
    // would turn up in the exact comparison of the next.
    TempRegistry fresh;
    // Allow-No missing, Show "0", Default unreadable, the path with a reference.
    putRows("DEMO\\Options", rows({{c.show, "0"}, {c.defaultValue, "yes"}, {c.path, "%HOME%/part.doc"}, {"Other", "x"}}));
    const QString before = storeDump();

    openForEdit(*c.page);
    EXPECT_EQ(c.page->Label1->text(), "Edit A Product");
    EXPECT_TRUE(c.page->allowNoBox->isChecked());
    EXPECT_FALSE(c.page->showBox->isChecked()); // the path rule does not run on loading
    EXPECT_EQ(c.page->defaultBox->isChecked(), *c.defaultWritten == '1');
    EXPECT_EQ(c.page->pathBox->text(), "%HOME%/part.doc");
    c.page->PreviousPage();
    openForEdit(*c.page);
    c.page->ExitPage();
    EXPECT_EQ(storeDump(), before);

    // A save the store refuses keeps everything as it was, and the page.
    openForEdit(*c.page);
    // Makes the page differ from the store, so that a save which went through in part would show
    // in the dump.
    c.page->showBox->setChecked(true);
    {
      // The path is the last of the four values, so the refusal comes after three writes that must
      // be undone. The block ends the refusal before the next Finish, which has to succeed.
      RefusingStore refusing(QString::fromLatin1(c.path));
      c.page->NextPage();
    }
    EXPECT_EQ(storeDump(), before);
    ASSERT_FALSE(dialogs::shown().isEmpty());
    EXPECT_EQ(dialogs::shown().last().title, "Save Failed");
    EXPECT_EQ(shownWindows(), QList<QWidget *>{c.page});
    EXPECT_TRUE(c.page->edit());

    // The page still holds the tick from the refused save; it is taken back so that the Finish
    // below is one without changes.
    c.page->showBox->setChecked(false);
    c.page->NextPage();
    // The allow-no value was missing and read as ticked, so the Finish stores it as "1". "Other"
    // does not belong to the page and stays in front.
    SettingsTable written = rows({{"Other", "x"}, {c.allowNo, "1"}, {c.show, "0"}, {c.defaultValue, c.defaultWritten}});
    // keyRows gives the path with its reference expanded, so the expected text is built from HOME.
    // The raw text and its type are checked through GetStoredMachineSetting below.
    written.append({QString::fromLatin1(c.path), qEnvironmentVariable("HOME") + "/part.doc"});
    EXPECT_EQ(keyRows("DEMO\\Options"), written);
    const StoredSetting path = GetStoredMachineSetting("Tovu", "DEMO\\Options", c.path);
    EXPECT_TRUE(path.expandable);
    EXPECT_EQ(path.text, "%HOME%/part.doc");
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
    EXPECT_FALSE(c.page->edit());
    Edit2::instance().leave();
  }
}

// Topics live in two lists, the standard ones directly under the Product and the added ones under
// its Toolkit key, while the dependency tables number both in one run, standard topics first.
class InstalledTopicsTest : public PageTest {
protected:
  // An installed Product with three standard topics and two added ones;
  // S3 needs S1 and S2, T2 needs T1.
  void SetUp() override {
    PageTest::SetUp();
    putRows("P\\Topics", rows({{"S1", "s1.doc"}, {"S2", "s2.doc"}, {"S3", "s3.doc"}}));
    putRows("P\\Toolkit\\Topics", rows({{"T1", "t1.doc"}, {"T2", "t2.doc"}}));
    // IndexTable gives each name its number and Matrix lists, under that number, the numbers of
    // the topics it needs. Row 2 with "0 1" therefore says that S3 needs S1 and S2, and row 4 with
    // "3" that T2 needs T1.
    putRows("P\\Dependencies\\IndexTable", rows({{"S1", "0"}, {"S2", "1"}, {"S3", "2"}, {"T1", "3"}, {"T2", "4"}}));
    putRows("P\\Dependencies\\Matrix", rows({{"0", ""}, {"1", ""}, {"2", "0 1"}, {"3", ""}, {"4", "3"}}));
    chooseProduct("Installed", "P", false);
  }

  Create8 &topics = Create8::instance();

  void select(int k) {
    topics.Topics->setCurrentIndex(k);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to make the page load the topic.
    emit topics.Topics->activated(k);
  }
  // Returns an empty title when no dialog has been shown, since last() must not be called on an
  // empty list.
  QString lastMessage() const { return dialogs::shown().isEmpty() ? QString() : dialogs::shown().last().title; }
};

// Runs all the edits in one visit to the page and writes once at the end, so the tables compared
// there show the combined effect of a delete, a rename and a create on the numbering.
TEST_F(InstalledTopicsTest, CreateUpdateDeleteAndFinishKeepEachTopicsPrerequisites) {
  openForEdit(topics);
  EXPECT_EQ(entries(topics.Topics), QStringList({"S1", "S2", "S3", "T1", "T2"}));
  EXPECT_EQ(topics.Topics->currentIndex(), 4);
  EXPECT_TRUE(topics.TopicName->text().isEmpty());

  // Create refuses an empty name or path and a name in use, in any case.
  struct Refusal {
    const char *name, *path, *title;
  };
  for (const Refusal &r : {Refusal{"", "x.doc", "Empty Topic Name"}, Refusal{"N", "", "Empty Topic Path"},
                           Refusal{"s1", "x.doc", "Duplicate Topic Name"}}) {
    topics.TopicName->setText(r.name);
    topics.TopicPath->setText(r.path);
    topics.CreateTopic();
    EXPECT_EQ(lastMessage(), r.title);
    EXPECT_EQ(topics.i, 5);
  }

  // Delete a standard topic: the long question; Cancel keeps it.
  select(1);
  // The answer is set before DeleteTopic because the question is asked and answered within that
  // call.
  script.answer(dialogs::Answer::Cancel);
  topics.DeleteTopic();
  EXPECT_TRUE(dialogs::shown().last().text.startsWith("This topic is part of the standard installation set"));
  EXPECT_EQ(topics.i, 5);
  select(1);
  script.answer(dialogs::Answer::Ok);
  topics.DeleteTopic();
  EXPECT_EQ(entries(topics.Topics), QStringList({"S1", "S3", "T1", "T2"}));
  // The total covers both lists. Deleting the standard topic S2 lowers it from 5 to 4 and leaves
  // the count of added topics at 2.
  EXPECT_EQ(topics.tables().TopicCount, 4);
  EXPECT_EQ(topics.tables().ToolkitTopicCount, 2);

  // An added topic is asked about with the short question.
  select(2);
  script.answer(dialogs::Answer::Cancel);
  topics.DeleteTopic();
  EXPECT_EQ(dialogs::shown().last().text, "Are you sure you want to delete this topic?");

  // Update: refused for another topic's name, else renames in place.
  select(2);
  EXPECT_EQ(topics.TopicName->text(), "T1");
  // S3 is in the standard list and T1 in the added one, so the check for a name in use has to span
  // both.
  topics.TopicName->setText("S3");
  topics.UpdateTopic();
  EXPECT_EQ(lastMessage(), "Duplicate Topic Name");
  topics.TopicName->setText("T1b");
  topics.TopicPath->setText("");
  topics.UpdateTopic();
  EXPECT_EQ(lastMessage(), "Empty Topic Path");
  // Only the path is set again: the refused update left "T1b" in the name box, and the next update
  // takes it from there.
  topics.TopicPath->setText("t1b.doc");
  topics.UpdateTopic();
  EXPECT_EQ(entries(topics.Topics), QStringList({"S1", "S3", "T1b", "T2"}));
  EXPECT_EQ(topics.Topics->currentIndex(), 2);
  EXPECT_TRUE(topics.TopicName->text().isEmpty());

  topics.TopicName->setText("N");
  topics.TopicPath->setText("n.doc");
  topics.CreateTopic();
  topics.NextPage();

  EXPECT_EQ(keyRows("P\\Topics"), rows({{"S1", "s1.doc"}, {"S3", "s3.doc"}}));
  // The new topic N joins the added list, behind the topics already there.
  EXPECT_EQ(keyRows("P\\Toolkit\\Topics"), rows({{"T1b", "t1b.doc"}, {"T2", "t2.doc"}, {"N", "n.doc"}}));
  EXPECT_EQ(keyRows("P\\Dependencies\\IndexTable"), rows({{"S1", "0"}, {"S3", "1"}, {"T1b", "2"}, {"T2", "3"}, {"N", "4"}}));
  // The numbers follow the new positions. S3 needed "0 1" and keeps only S1, so its row 1 holds
  // "0"; T2 needed T1, which is now T1b with number 2, so row 3 holds "2". A renamed topic thus
  // keeps its dependents.
  EXPECT_EQ(keyRows("P\\Dependencies\\Matrix"), rows({{"0", ""}, {"1", "0"}, {"2", ""}, {"3", "2"}, {"4", ""}}));
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
  EXPECT_FALSE(topics.edit());
}

TEST_F(InstalledTopicsTest, DeletingDownToOneTopicLeavesOneRowOfDependencies) {
  openForEdit(topics);
  for (int k = 0; k < 4; ++k) {
    // Deleting at position 0 takes S1, S2, S3 and T1 in turn, so both lists are crossed and T2
    // loses the topic it needs.
    select(0);
    script.answer(dialogs::Answer::Ok);
    topics.DeleteTopic();
  }
  EXPECT_EQ(entries(topics.Topics), QStringList({"T2"}));
  topics.NextPage();
  // T2 was loaded from the added list but, as the only topic left, is stored in the standard one,
  // and the added list ends up empty.
  EXPECT_EQ(keyRows("P\\Topics"), rows({{"T2", "t2.doc"}}));
  EXPECT_TRUE(keyRows("P\\Toolkit\\Topics").isEmpty());
  EXPECT_EQ(keyRows("P\\Dependencies\\IndexTable"), rows({{"T2", "0"}}));
  EXPECT_EQ(keyRows("P\\Dependencies\\Matrix"), rows({{"0", ""}}));
}

TEST_F(PageTest, TopicOrderAndDependenciesFinishRewriteTheTables) {
  putRows("Toolkit\\K\\Topics", rows({{"A", "a.doc"}, {"B", "b.doc"}, {"C", "c.doc"}}));
  // "Old" has a number and a Matrix row but is in no topic list. A Finish writes the tables anew
  // from the topics, so both leftovers vanish.
  putRows("Toolkit\\K\\Dependencies\\IndexTable", rows({{"A", "0"}, {"B", "1"}, {"C", "2"}, {"Old", "7"}}));
  putRows("Toolkit\\K\\Dependencies\\Matrix", rows({{"0", ""}, {"1", ""}, {"2", "0 1"}, {"7", "0"}}));
  chooseProduct("Mine", "K", true);

  Create20 &order = Create20::instance();
  const QString before = storeDump();
  openForEdit(order);
  press(order.MoveUpBtn);
  order.ExitPage(); // moves not taken over
  EXPECT_EQ(storeDump(), before);

  openForEdit(order);
  EXPECT_EQ(order.NextBtn->caption(), "Finish");
  EXPECT_EQ(order.PageNum->text(), "1/1");
  EXPECT_EQ(order.OrderOption[2]->text(), "C");
  order.OrderOption[2]->setChecked(true);
  // MoveDownBtn moves a topic towards the front and MoveUpBtn towards the end. C goes from
  // position 2 to 1 and then to 0, and the chosen option moves with it.
  press(order.MoveDownBtn);
  press(order.MoveDownBtn); // C to the front
  EXPECT_EQ(order.OrderChosenOption, 0);
  press(order.MoveDownBtn); // the first stays first
  order.NextPage();
  EXPECT_EQ(keyRows("Toolkit\\K\\Topics"), rows({{"C", "c.doc"}, {"A", "a.doc"}, {"B", "b.doc"}}));
  EXPECT_EQ(keyRows("Toolkit\\K\\Dependencies\\IndexTable"), rows({{"C", "0"}, {"A", "1"}, {"B", "2"}}));
  // C still needs A and B, whose numbers changed from 0 and 1 to 1 and 2. The page lets a topic
  // stand before those it needs.
  EXPECT_EQ(keyRows("Toolkit\\K\\Dependencies\\Matrix"), rows({{"0", "1 2"}, {"1", ""}, {"2", ""}}));
  EXPECT_FALSE(order.edit());

  Create9 &deps = Create9::instance();
  openForEdit(deps);
  EXPECT_EQ(entries(deps.Topics), QStringList({"C", "A", "B"}));
  // The list leaves out the chosen topic itself, so C sees two rows, A and B. A row here is
  // therefore not the topic's number: A is row 0 but has number 1.
  ASSERT_EQ(deps.DependsList->count(), 2);
  EXPECT_TRUE(deps.DependsList->item(0)->isSelected() && deps.DependsList->item(1)->isSelected());
  deps.Topics->setCurrentIndex(2);
  emit deps.Topics->activated(2); // B needs A
  EXPECT_EQ(deps.DependsList->item(1)->text(), "A");
  deps.DependsList->item(1)->setSelected(true);
  // B's new prerequisite is stored although no other topic was chosen after the selection, so
  // Finish covers the topic still on display.
  deps.NextPage();
  EXPECT_EQ(keyRows("Toolkit\\K\\Dependencies\\IndexTable"), rows({{"C", "0"}, {"A", "1"}, {"B", "2"}}));
  EXPECT_EQ(keyRows("Toolkit\\K\\Dependencies\\Matrix"), rows({{"0", "1 2"}, {"1", ""}, {"2", "1"}}));
  EXPECT_FALSE(deps.edit());
}

TEST_F(PageTest, TopicOrderPagesSixToAPage) {
  Create8 &topics = Create8::instance();
  // Entered as in the creation of a Product instead of through openForEdit, so Next leads on to
  // the order page instead of finishing.
  WizardPage::enter(&topics);
  topics.init();
  // Thirteen topics at six to a page give pages of 6, 6 and 1, the last of them only partly
  // filled.
  for (int k = 0; k < 13; ++k) {
    topics.TopicName->setText(QStringLiteral("R&D %1").arg(k));
    topics.TopicPath->setText("x.doc");
    topics.CreateTopic();
  }
  topics.NextPage();
  Create20 &order = Create20::instance();
  EXPECT_EQ(order.PageNum->text(), "1/3");
  // A single ampersand in a Qt button text marks a shortcut letter and is not drawn, so the page
  // doubles it for display; OrderNames keeps the plain name.
  EXPECT_EQ(order.OrderOption[0]->text(), "R&&D 0"); // shows the ampersand itself
  order.OrderOption[5]->setChecked(true);
  // Position 5 is the last on page 1, so the move to 6 crosses the page border: the display turns
  // to page 2 and the chosen option becomes 0, counted within that page.
  press(order.MoveUpBtn);
  EXPECT_EQ(order.PageNum->text(), "2/3");
  EXPECT_EQ(order.OrderChosenOption, 0);
  EXPECT_EQ(order.order.OrderNames[6], "R&D 5");
  press(order.PageUpBtn);
  EXPECT_EQ(order.PageNum->text(), "3/3");
  EXPECT_TRUE(order.OrderOption[0]->isVisible());
  // Page 3 holds just position 12, so the option buttons without a topic have to be hidden.
  EXPECT_FALSE(order.OrderOption[1]->isVisible());
  order.PreviousPage();
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&topics});
  EXPECT_EQ(topics.TopicNames[5], "R&D 5"); // Back takes no order over
  topics.leave();
}

} // namespace
