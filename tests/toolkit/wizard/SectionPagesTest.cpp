// The user-defined section pages and their flag pages, driven as the
// administrator drives them.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/Captions.h"
#include "common/ImageButton.h"
#include "common/OptionValues.h"
#include "tests/support/RefusingStore.h"
#include "tests/toolkit/wizard/PageFixture.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create12.h"
#include "toolkit/wizard/Create13.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create19.h"

namespace {

using toolkit::Group;

// The form chooseProduct gives a developer's Product: the key DEMO would be "Toolkit\\DEMO".
const QString kProduct = QStringLiteral("Toolkit\\Demo");
const QString kOptions = QStringLiteral("Toolkit\\Demo\\Options");

// Indexes 0 to 2 follow the order in which Next shows the pages; any other index also gives
// Create16.
SectionFlagsPage &flagPage(int i) {
  switch (i) {
  case 0:
    return Create14::instance();
  case 1:
    return Create15::instance();
  default:
    return Create16::instance();
  }
}

// The pages are shared instances and their boxes are found by section number across all four
// section pages, so what one test or case types can still be there in the next.
class SectionPagesTest : public PageTest {
protected:
  // The create road from the topic pages to Create13, typing the given
  // paths (section number, path) on the way.
  void createRoadTo13(const QList<QPair<int, QString>> &paths) {
    // Only the first page is entered by hand; the other three are reached and prepared by the Next
    // of the page before.
    enterByNext(Create10::instance());
    for (SectionsPage *p : {static_cast<SectionsPage *>(&Create10::instance()), static_cast<SectionsPage *>(&Create11::instance()),
                            static_cast<SectionsPage *>(&Create12::instance()), static_cast<SectionsPage *>(&Create13::instance())}) {
      // A failed ASSERT here leaves this helper, not the test that called it.
      ASSERT_EQ(shownWindow(), p);
      // The paths must be typed once their page is showing, because in create mode Next empties
      // the page it leads to. With paths for 2 and 7, each page takes just the numbers between its
      // first and last section.
      for (const auto &[n, path] : paths)
        if (n >= p->firstSection() && n <= p->lastSection())
          SectionsPage::pathBox(n)->setText(path);
      // Create13 is left showing, so that a test can fill in more boxes before it presses Next
      // itself.
      if (p != &Create13::instance())
        p->NextPage();
    }
  }
  // isVisibleTo asks whether the box would show if the page did. isVisible would be false for
  // every box of a page that is skipped and so not on screen.
  static QList<int> visibleBoxes(SectionFlagsPage &page) {
    QList<int> out;
    for (int n = 1; n <= 10; ++n)
      if (page.box(n)->isVisibleTo(&page))
        out << n;
    return out;
  }
  // Counts hidden boxes too, since a hidden box still holds a value that a save can store.
  static QList<int> tickedBoxes(SectionFlagsPage &page) {
    QList<int> out;
    for (int n = 1; n <= 10; ++n)
      if (page.box(n)->isChecked())
        out << n;
    return out;
  }
};

// In create mode one path of any content is enough, even a single blank, while edit mode goes to
// the flag pages without a path.
TEST_F(SectionPagesTest, LastSectionPageLeadsToTheFlagPagesOnlyWhenASectionHasADocument) {
  const struct {
    const char *what;
    bool edit;
    QList<QPair<int, QString>> paths;
    bool toFlagPages;
  } cases[] = {
      {"create, no paths", false, {}, false},
      {"create, only section 7", false, {{7, "/docs/seven.doc"}}, true},
      {"create, a path of one blank", false, {{10, " "}}, true},
      {"edit, no paths", true, {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the page instances, so the fixture is set up again before each one.
    SetUp();
    if (c.edit) {
      openForEdit(Create10::instance(), kProduct);
      // Three steps take edit mode from Create10 to Create13, where the create road also ends; the
      // Next under test is the same for both.
      for (WizardPage *p : {static_cast<WizardPage *>(&Create10::instance()), static_cast<WizardPage *>(&Create11::instance()),
                            static_cast<WizardPage *>(&Create12::instance())})
        p->NextPage();
    } else {
      createRoadTo13(c.paths);
    }
    Create13::instance().NextPage();
    if (c.toFlagPages) {
      EXPECT_EQ(shownWindow(), &Create14::instance());
      // The title shows that the mode was carried over to the flag page.
      EXPECT_EQ(Create14::instance().Label1->text(), c.edit ? WizardPage::kEditTitle : WizardPage::kCreateTitle);
    } else {
      EXPECT_EQ(shownWindow(), &Create19::instance());
    }
  }
}

// Back shows a page again without preparing it, while a create-mode Next prepares it anew. Section
// 4 on Create11 is filled in and then reached both ways.
TEST_F(SectionPagesTest, BackKeepsAPageAndNextEmptiesItAgain) {
  createRoadTo13({});
  Create13::instance().PreviousPage();
  Create12::instance().PreviousPage();
  ASSERT_EQ(shownWindow(), &Create11::instance());
  SectionsPage::nameBox(4)->setText(QStringLiteral("Four"));
  SectionsPage::pathBox(4)->setText(QStringLiteral("/four.doc"));
  // A place other than the first reading of a fresh page, so that both keeping it and resetting it
  // can be seen.
  SectionsPage::positionBox(4)->setCurrentIndex(tree::AfterTopics);
  Create11::instance().NextPage();
  Create12::instance().PreviousPage(); // Back: as it was left
  EXPECT_EQ(SectionsPage::nameBox(4)->text(), QStringLiteral("Four"));
  EXPECT_EQ(SectionsPage::positionBox(4)->currentIndex(), int(tree::AfterTopics));
  Create11::instance().PreviousPage();
  // Create10 is where this Next must start: it leads to Create11, whose boxes it empties.
  Create10::instance().NextPage(); // Next: empty again
  EXPECT_EQ(SectionsPage::nameBox(4)->text(), QString());
  EXPECT_EQ(SectionsPage::pathBox(4)->text(), QString());
  EXPECT_EQ(SectionsPage::positionBox(4)->currentText(), QStringLiteral("After Cover"));
  // Still five places after a second entry, so the list is not filled twice.
  EXPECT_EQ(SectionsPage::positionBox(4)->count(), 5);
}

// A document decides whether a box shows, and the name merely captions it: section 5 has a name
// but no path and gets no box, section 7 has a path but no name and gets a box without a caption.
TEST_F(SectionPagesTest, FlagBoxesShowExactlyTheSectionsWithDocumentsCaptionedAsTyped) {
  createRoadTo13({{2, "/two.doc"}, {7, "/seven.doc"}});
  // Names can be typed for sections of earlier pages here, because the next step goes to the flag
  // pages and does not empty the section pages.
  SectionsPage::nameBox(2)->setText(QStringLiteral("R&D"));
  SectionsPage::nameBox(5)->setText(QStringLiteral("No document"));
  Create13::instance().NextPage();
  for (int i = 0; i < 3; ++i) {
    SectionFlagsPage &page = flagPage(i);
    SCOPED_TRACE(page.objectName().toStdString());
    ASSERT_EQ(shownWindow(), &page);
    EXPECT_EQ(visibleBoxes(page), (QList<int>{2, 7}));
    EXPECT_EQ(tickedBoxes(page), QList<int>{});
    // "R&D" is shown as typed and gives the box no access key.
    EXPECT_EQ(page.box(2)->text(), QStringLiteral("R&D"));
    // In Qt a single & in a check box text normally makes the next letter its access key, here D,
    // so the text alone would not prove this.
    EXPECT_TRUE(page.box(2)->shortcut().isEmpty());
    EXPECT_EQ(page.box(7)->text(), QString());
    page.box(2)->setChecked(true);
    // The last flag page is not left, since the way back starts from it.
    if (i < 2)
      page.NextPage();
  }
  // Back to the section pages, the section 7 document removed: on the next
  // pass only box 2 shows.
  Create16::instance().PreviousPage();
  // Each Back goes one page, so four of them lead from Create16 to Create12.
  Create15::instance().PreviousPage();
  Create14::instance().PreviousPage();
  Create13::instance().PreviousPage();
  SectionsPage::pathBox(7)->clear();
  // The road forward starts at Create12, so Create10 and Create11 are not emptied and the path of
  // section 2 is still there.
  Create12::instance().NextPage();
  Create13::instance().NextPage();
  EXPECT_EQ(visibleBoxes(Create14::instance()), QList<int>{2});
}

// Boxes of both kinds are ticked in the first run, 3 with a document and 9 without, because
// clearing just the visible ones would leave 9 ticked.
TEST_F(SectionPagesTest, ANewProductWithoutSectionsKeepsNoTicksFromAnEarlierRun) {
  createRoadTo13({{3, "/three.doc"}});
  Create13::instance().NextPage();
  for (int i = 0; i < 3; ++i) {
    flagPage(i).box(3)->setChecked(true);
    flagPage(i).box(9)->setChecked(true); // hidden, ticked all the same
    if (i < 2)
      flagPage(i).NextPage();
  }
  Create16::instance().NextPage();
  ASSERT_EQ(shownWindow(), &Create19::instance());

  // The next Product has no sections: the flag pages are skipped and hold
  // nothing the save could store.
  SetUp();
  // No paths this time, so Next on Create13 must clear the flag pages although it does not show
  // them.
  createRoadTo13({});
  Create13::instance().NextPage();
  ASSERT_EQ(shownWindow(), &Create19::instance());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tickedBoxes(flagPage(i)), QList<int>{});
    // Read from pages that are not on screen, which the helper allows for.
    EXPECT_EQ(visibleBoxes(flagPage(i)), QList<int>{});
  }
}

// The script answers the file dialogs in place of a person and records what each was opened with.
TEST_F(SectionPagesTest, BrowseFillsThePathAndCancelChangesNothing) {
  enterByNext(Create10::instance());
  script.chooseFile(QStringLiteral("/docs/one.doc"));
  emit Create10::instance().findChild<ImageButton *>(QStringLiteral("Browse1Btn"))->activated();
  EXPECT_EQ(SectionsPage::pathBox(1)->text(), QStringLiteral("/docs/one.doc"));
  // A typed path is in the box before the dialog is cancelled, so clearing it or replacing it with
  // the last file would both be noticed.
  SectionsPage::pathBox(2)->setText(QStringLiteral("/typed.doc"));
  script.cancelFile();
  emit Create10::instance().findChild<ImageButton *>(QStringLiteral("Browse2Btn"))->activated();
  EXPECT_EQ(SectionsPage::pathBox(2)->text(), QStringLiteral("/typed.doc"));
  const QList<dialogs::Shown> shown = script.shown();
  // The cancelled dialog is recorded as well, hence two.
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].title, QStringLiteral("Browse For User Defined Documents"));
  EXPECT_EQ(shown[0].filter, QStringLiteral("Word Documents (*.doc)|*.doc"));
  // The second dialog proposes the first one's file, not the path typed into box 2.
  EXPECT_EQ(shown[1].proposedName, QStringLiteral("/docs/one.doc")); // the page's dialog remembers its last file
}

// One pass through the whole group: load, a save that is refused, then the same save allowed.
// Stored values that the pages cannot show as such must come through it too.
TEST_F(SectionPagesTest, EditModeLoadsAndSavesTheGroupAsStored) {
  // With the variable set, a path expanded on loading or saving would turn into
  // "/expanded/safety.doc" and fail the comparisons below.
  qputenv("TOVU_SECTIONS_TEST", "/expanded");
  put(kOptions, QStringLiteral("UserDefined1"), QStringLiteral("Safety"));
  put(kOptions, QStringLiteral("UserDefined1Path"), QStringLiteral("%TOVU_SECTIONS_TEST%/safety.doc"));
  put(kOptions, QStringLiteral("UserDefined1Pos"), QStringLiteral("3"));
  // 7 is none of the five places, and section 5 has no path either.
  put(kOptions, QStringLiteral("UserDefined5Pos"), QStringLiteral("7"));
  // A stored "0" differs from a missing value, which this flag reads as ticked: section 1 ends
  // unticked, sections 2 to 10 ticked.
  put(kOptions, QStringLiteral("AllowNoUserDefined1"), QStringLiteral("0"));
  put(kOptions, QStringLiteral("DefaultUserDef1"), QStringLiteral("1"));
  put(kOptions, QStringLiteral("AllowNoUserDefined3"), QStringLiteral("1"));
  const QString before = storeDump();

  openForEdit(Create10::instance(), kProduct);
  EXPECT_EQ(Create10::instance().Label1->text(), WizardPage::kEditTitle);
  EXPECT_EQ(SectionsPage::nameBox(1)->text(), QStringLiteral("Safety"));
  EXPECT_EQ(SectionsPage::pathBox(1)->text(), QStringLiteral("%TOVU_SECTIONS_TEST%/safety.doc"));
  EXPECT_EQ(SectionsPage::positionBox(1)->currentText(), QStringLiteral("After Topics"));
  for (WizardPage *p : {static_cast<WizardPage *>(&Create10::instance()), static_cast<WizardPage *>(&Create11::instance()),
                        static_cast<WizardPage *>(&Create12::instance()), static_cast<WizardPage *>(&Create13::instance())})
    p->NextPage();
  // The box shows no choice, yet the stored 7 must be kept: the save below is expected to write
  // "7" again, not an empty or first place.
  EXPECT_EQ(SectionsPage::positionBox(5)->currentIndex(), -1); // no place: Tovu never inserts it
  // Stored flags, missing ones as Tovu reads them; a hidden box keeps its value.
  EXPECT_EQ(tickedBoxes(Create14::instance()), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Only section 1 has a path, so nine boxes are hidden while their ticks are still loaded and
  // later saved.
  EXPECT_EQ(visibleBoxes(Create14::instance()), QList<int>{1});
  Create14::instance().NextPage();
  // A missing default reads as unticked, unlike the flags of the other two pages, so just the
  // stored "1" of section 1 shows.
  EXPECT_EQ(tickedBoxes(Create15::instance()), QList<int>{1});
  Create15::instance().NextPage();
  EXPECT_EQ(tickedBoxes(Create16::instance()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The caption stays "Next >" in edit mode although this button saves the group.
  EXPECT_EQ(Create16::instance().NextBtn->caption(), QStringLiteral("Next >"));

  // A refused write: the message, the page stays, nothing is stored.
  {
    // The refusal lasts until the end of the block. It hits one value of the group, so an
    // unchanged store shows that values written beside it are taken back.
    RefusingStore refuse(QStringLiteral("AllowNoUserDefined10"));
    Create16::instance().NextPage();
  }
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, QStringLiteral("Save Failed"));
  EXPECT_EQ(shownWindow(), &Create16::instance());
  // The edit flag must stay up, or the second Next would not act as a save.
  EXPECT_TRUE(toolkit::state().edit(Group::UserDefinedFields));
  EXPECT_EQ(storeDump(), before);

  // Saved: back to Edit2, the flag down; the group reads back as it was shown.
  Create16::instance().NextPage();
  EXPECT_EQ(shownWindow(), &Edit2::instance());
  EXPECT_FALSE(toolkit::state().edit(Group::UserDefinedFields));
  // Ten sections with six values each: name, path, place and three flags. Values that were missing
  // before are now stored as well.
  EXPECT_EQ(keyRows(kOptions).size(), 60);
  const StoredSetting path = GetStoredMachineSetting(tree::kApp, kOptions, QStringLiteral("UserDefined1Path"));
  EXPECT_EQ(path.text, QStringLiteral("%TOVU_SECTIONS_TEST%/safety.doc"));
  // The path keeps its variable as text and is marked for expansion by whoever reads it.
  EXPECT_TRUE(path.expandable);
  // An empty value stands for one that reads as missing: the name of section 2 is among the sixty
  // rows, but GetMachineSetting gives the default "(none)" for it.
  const QList<QPair<const char *, const char *>> expected = {
      {"UserDefined1Pos", "3"}, {"UserDefined5Pos", "7"}, {"AllowNoUserDefined1", "0"}, {"AllowNoUserDefined2", "1"},
      {"DefaultUserDef1", "1"}, {"DefaultUserDef2", "0"}, {"ShowUserDefined4", "1"},    {"UserDefined2", ""}};
  for (const auto &[name, value] : expected)
    EXPECT_EQ(GetMachineSetting(tree::kApp, kOptions, QString::fromUtf8(name), QStringLiteral("(none)")),
              *value ? QString::fromUtf8(value) : QStringLiteral("(none)"))
        << name;
  qunsetenv("TOVU_SECTIONS_TEST");
}

// What Tovu's loader makes of the group's sixty values.
QStringList tovuReading() {
  // The values go through the options functions before they are compared, so two texts with the
  // same meaning, such as "03" and "3", give the same line.
  QStringList out;
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    // The default is empty, so a missing value and an empty one read alike.
    auto read = [](const QString &name) { return GetMachineSetting(tree::kApp, kOptions, name, QString()); };
    out << QStringLiteral("%1: %2 %3 at %4, allowNo %5 default %6 shown %7")
               .arg(n)
               .arg(read(tree::userDefinedName(n)), read(tree::userDefinedPath(n)))
               .arg(options::position(read(tree::userDefinedPos(n))))
               .arg(options::flagSet(read(tree::allowNoUserDefined(n))))
               .arg(options::tickValue(read(tree::defaultUserDef(n))) == 1)
               .arg(options::flagSet(read(tree::showUserDefined(n))));
  }
  return out;
}

// Stored values that are not the pages' own forms: Finish with nothing
// changed on screen changes nothing Tovu does.
TEST_F(SectionPagesTest, FinishWithNothingChangedKeepsWhatTovuReads) {
  // Places with a leading zero, a leading blank or a number outside the list, and flags other than
  // "0" and "1". Each must mean the same to Tovu after the save, though its text may change.
  const QList<QPair<const char *, const char *>> stored = {
      {"UserDefined2Path", "/two.doc"}, {"UserDefined2Pos", "03"},      {"UserDefined5Path", "/five.doc"},
      {"ShowUserDefined5", "2"},        {"UserDefined8Path", "/8.doc"}, {"UserDefined8Pos", " 4"},
      {"AllowNoUserDefined8", "2"},     {"UserDefined9Path", "/9.doc"}, {"UserDefined9Pos", "12"},
      {"DefaultUserDef9", "2"},         {"ShowUserDefined2", "yes"}};
  for (const auto &[name, text] : stored)
    put(kOptions, QString::fromLatin1(name), QString::fromLatin1(text));
  // Taken before the pages open, so that a change made by loading would count too.
  const QStringList before = tovuReading();
  openForEdit(Create10::instance(), kProduct);
  EXPECT_EQ(SectionsPage::positionBox(2)->currentText(), QStringLiteral("After Topics"));
  // Six steps lead from Create10 to Create16; the Next after them saves.
  for (WizardPage *p : {static_cast<WizardPage *>(&Create10::instance()), static_cast<WizardPage *>(&Create11::instance()),
                        static_cast<WizardPage *>(&Create12::instance()), static_cast<WizardPage *>(&Create13::instance()),
                        static_cast<WizardPage *>(&Create14::instance()), static_cast<WizardPage *>(&Create15::instance())})
    p->NextPage();
  // The stored "2" loads as an unticked box, which the save must not turn into a value that Tovu
  // reads as shown.
  EXPECT_FALSE(Create16::instance().box(5)->isChecked());
  Create16::instance().NextPage();
  ASSERT_EQ(shownWindow(), &Edit2::instance());
  EXPECT_EQ(tovuReading(), before);
  // The text did change, from " 4" to "4", so the save really wrote the group and the equal
  // readings are not due to an untouched store.
  EXPECT_EQ(GetMachineSetting(tree::kApp, kOptions, QStringLiteral("UserDefined8Pos"), QString()), QStringLiteral("4"));
}

// Three ways out: Back from the first page, Exit from the first page, and Exit from a flag page
// with five pages already passed.
TEST_F(SectionPagesTest, LeavingEditModeWithoutSaving) {
  put(kOptions, QStringLiteral("UserDefined1"), QStringLiteral("Kept"));
  const QString before = storeDump();
  for (int leave = 0; leave < 3; ++leave) {
    SCOPED_TRACE(leave);
    // Each round loads the group again, so the "Changed" of the round before is replaced by the
    // stored name.
    openForEdit(Create10::instance(), kProduct);
    SectionsPage::nameBox(1)->setText(QStringLiteral("Changed"));
    if (leave == 0) {
      Create10::instance().PreviousPage();
    } else if (leave == 1) {
      Create10::instance().ExitPage();
    } else {
      // Going on with Next in edit mode must not store anything by itself; the group is written at
      // the last page.
      for (WizardPage *p : {static_cast<WizardPage *>(&Create10::instance()), static_cast<WizardPage *>(&Create11::instance()),
                            static_cast<WizardPage *>(&Create12::instance()), static_cast<WizardPage *>(&Create13::instance()),
                            static_cast<WizardPage *>(&Create14::instance())})
        p->NextPage();
      Create15::instance().ExitPage();
    }
    // All three ways end at Edit2 with the flag down. A flag left up would make a later visit look
    // like an edit.
    EXPECT_EQ(shownWindow(), &Edit2::instance());
    EXPECT_FALSE(toolkit::state().edit(Group::UserDefinedFields));
    EXPECT_EQ(storeDump(), before);
  }
}

} // namespace
