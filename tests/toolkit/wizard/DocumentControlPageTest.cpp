/*
 * Checks the Create17 page against a temporary store: what it shows on opening in create and edit
 * mode, what Finish writes, where each way out leads, and what its two file dialogs propose. The
 * page is a single shared instance, so its widgets keep their contents from one case to the next,
 * and each case has to open the page afresh before it looks at it. Store dumps taken before and
 * after show whether a way out wrote anything.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "tests/toolkit/wizard/PageFixture.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/Create18.h"
#include "toolkit/wizard/Create19.h"

namespace {

const QString kOptions = QStringLiteral("P\\Options");

using DocumentControlPageTest = PageTest;

struct Shown {
  QString title, next, templatePath, outputFile;
  bool allowChange, show;
};

// The values must stand in the order of the members of Shown, since they are matched by position.
Shown shown() {
  Create17 &p = Create17::instance();
  return {p.Label1->text(),        p.NextBtn->caption(),          p.TemplatePath->text(),
          p.DefaultOutputFile->text(), p.AllowChangeCourseName->isChecked(), p.ShowCourseName->isChecked()};
}

// Compares field by field, so a failure names the field and the remaining ones are still checked.
void expectShown(const Shown &actual, const Shown &expected) {
  EXPECT_EQ(actual.title, expected.title);
  EXPECT_EQ(actual.next, expected.next);
  EXPECT_EQ(actual.templatePath, expected.templatePath);
  EXPECT_EQ(actual.outputFile, expected.outputFile);
  EXPECT_EQ(actual.allowChange, expected.allowChange);
  EXPECT_EQ(actual.show, expected.show);
}

// Create mode ignores the stored "/stored.dot" and clears what was typed. Edit mode shows the
// stored text as it is, with "%HOME%" not expanded, and takes a missing flag as ticked, while a
// stored "0" unticks it.
TEST_F(DocumentControlPageTest, InitShowsDefaultsOrTheStoredValues) {
  const struct {
    const char *what;
    bool edit;
    QList<QPair<const char *, const char *>> stored;
    Shown expected;
  } cases[] = {
      {"create mode, over values typed before", false, {{"TemplatePath", "/stored.dot"}},
       {WizardPage::kCreateTitle, "Next >", "", "", true, true}},
      {"edit mode, as stored", true,
       {{"TemplatePath", "/t.dot"}, {"DefaultOutputFile", ""}, {"AllowChangeCourseName", "0"}, {"ShowCourseName", "1"}},
       {WizardPage::kEditTitle, "Finish", "/t.dot", "", false, true}},
      {"edit mode, flags missing: both ticked", true, {{"TemplatePath", "%HOME%/t.dot"}},
       {WizardPage::kEditTitle, "Finish", "%HOME%/t.dot", "", true, true}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Run again for each row, to hide the window the previous row ended on and clear the flags.
    SetUp();
    // A store of its own for each row; the last row depends on the flags being absent, not left
    // over from the row before.
    TempRegistry caseStore;
    for (const auto &[name, text] : c.stored)
      put(kOptions, QString::fromUtf8(name), QString::fromUtf8(text));
    Create17 &p = Create17::instance();
    // Values that no row expects, so an init that left the widgets alone would be caught.
    p.TemplatePath->setText(QStringLiteral("typed"));
    p.AllowChangeCourseName->setChecked(false);
    if (c.edit)
      openForEdit(p, QStringLiteral("P"));
    else
      enterByNext(p);
    expectShown(shown(), c.expected);
    p.ExitPage();
  }
}

TEST_F(DocumentControlPageTest, FinishSavesTheFourValuesAndLeavingWithoutItSavesNothing) {
  put(kOptions, QStringLiteral("TemplatePath"), QStringLiteral("/t.dot"));
  put(kOptions, QStringLiteral("ShowTOC"), QStringLiteral("1"));
  const QString before = storeDump();
  Create17 &p = Create17::instance();
  for (int leave = 0; leave < 2; ++leave) {
    openForEdit(p, QStringLiteral("P"));
    p.TemplatePath->setText(QStringLiteral("/changed.dot"));
    // Back and Exit both lead to the edit menu here, and both must drop the changed path.
    leave == 0 ? p.PreviousPage() : p.ExitPage();
    EXPECT_EQ(shownWindow(), &Edit2::instance());
    EXPECT_FALSE(p.edit());
    EXPECT_EQ(storeDump(), before);
  }
  // Opening again reloads the stored values, so "/changed.dot" is gone and Finish writes "/t.dot"
  // back.
  openForEdit(p, QStringLiteral("P"));
  p.ShowCourseName->setChecked(false);
  p.NextPage();
  EXPECT_EQ(shownWindow(), &Edit2::instance());
  EXPECT_FALSE(p.edit());
  // AllowChangeCourseName was not stored, was shown ticked and is therefore written as "1".
  // ShowTOC belongs to another page and must survive the save.
  EXPECT_EQ(keyRows(kOptions), rows({{"ShowTOC", "1"},
                                     {"TemplatePath", "/t.dot"},
                                     {"DefaultOutputFile", ""},
                                     {"AllowChangeCourseName", "1"},
                                     {"ShowCourseName", "0"}}));
}

TEST_F(DocumentControlPageTest, CreateModeMovesOnWithoutWriting) {
  const QString before = storeDump();
  Create17 &p = Create17::instance();
  enterByNext(p);
  p.NextPage();
  EXPECT_EQ(shownWindow(), &Create18::instance());
  // Hides the page just reached, so that shownWindow finds only the one that the next way out
  // leads to.
  SetUp();
  WizardPage::enter(&p);
  p.PreviousPage();
  EXPECT_EQ(shownWindow(), &Create19::instance());
  SetUp();
  WizardPage::enter(&p);
  p.ExitPage();
  EXPECT_EQ(shownWindow(), &ToolkitMain::instance());
  EXPECT_EQ(storeDump(), before);
}

// The dialogs of the two buttons are interleaved: template, output cancelled, output, template
// cancelled. The last one proposes "/templates/manual.dot" although an output file was chosen in
// between, so each button remembers its own file. The third proposes nothing, because the
// cancelled dialog before it left nothing to remember.
TEST_F(DocumentControlPageTest, EachBrowseKeepsItsOwnFileAndCancelChangesNothing) {
  Create17 &p = Create17::instance();
  enterByNext(p);
  script.chooseFile(QStringLiteral("/templates/manual.dot"));
  emit p.Browse1Btn->activated();
  script.cancelFile();
  emit p.Browse2Btn->activated();
  script.chooseFile(QStringLiteral("/out/manual.doc"));
  emit p.Browse2Btn->activated();
  script.cancelFile();
  emit p.Browse1Btn->activated();
  EXPECT_EQ(p.TemplatePath->text(), QStringLiteral("/templates/manual.dot"));
  EXPECT_EQ(p.DefaultOutputFile->text(), QStringLiteral("/out/manual.doc"));

  const QList<dialogs::Shown> s = script.shown();
  ASSERT_EQ(s.size(), 4);
  const struct {
    dialogs::Kind kind;
    const char *title, *filter, *proposed;
  } expected[] = {
      {dialogs::Kind::OpenFile, "Browse For Product Template", "Word Templates (*.dot)|*.dot", ""},
      {dialogs::Kind::SaveFile, "Select Default Output Document", "Word Documents (*.doc)|*.doc", ""},
      {dialogs::Kind::SaveFile, "Select Default Output Document", "Word Documents (*.doc)|*.doc", ""},
      {dialogs::Kind::OpenFile, "Browse For Product Template", "Word Templates (*.dot)|*.dot", "/templates/manual.dot"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].kind, expected[i].kind);
    EXPECT_EQ(s[i].title, QString::fromUtf8(expected[i].title));
    EXPECT_EQ(s[i].filter, QString::fromUtf8(expected[i].filter));
    EXPECT_EQ(s[i].proposedName, QString::fromUtf8(expected[i].proposed));
  }
}

} // namespace
