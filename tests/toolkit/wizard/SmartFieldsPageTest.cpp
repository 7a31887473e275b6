/*
 * Drives the SmartFields page, Create19, through its widgets in create and edit mode. Its init
 * decides what is shown: an empty list for a new Product, the stored list for an edited one. The
 * buttons then change the list in memory, and the store is written by Finish in edit mode, while
 * create mode moves on to the next page without writing. The page is one shared instance, so each
 * test enters it anew before it relies on its contents.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "tests/support/RefusingStore.h"
#include "tests/toolkit/wizard/PageFixture.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/Create19.h"

namespace {

using SmartFieldsPageTest = PageTest;

// Reads the box on screen, so that it can be compared apart from the page's own SmartFieldList.
QStringList entries(QComboBox *box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i)
    out << box->itemText(i);
  return out;
}

// The create case has a stored token and a stored "1" under P, and neither may appear on the page.
TEST_F(SmartFieldsPageTest, InitEmptiesOrLoadsTheListAndTheDefaultBox) {
  const struct {
    const char *what;
    bool edit;
    QList<QPair<const char *, const char *>> fields;
    // nullptr differs from "0": a missing value loads as ticked, a stored "0" as unticked.
    const char *defaultSmartFields; // nullptr: not stored
    QStringList list;
    bool ticked;
  } cases[] = {
      {"create mode", false, {{"SmartField1", "<!Old!>"}}, "1", {}, false},
      {"edit mode, a gap in the numbers", true, {{"SmartField1", "<!A!>"}, {"SmartField3", "<!C!>"}}, "1",
       {"<!A!>", "<!C!>"}, true},
      {"edit mode, stored unticked", true, {{"SmartField1", "<!A!>"}}, "0", {"<!A!>"}, false},
      {"edit mode, default missing: ticked", true, {{"SmartField1", "<!A!>"}}, nullptr, {"<!A!>"}, true},
      {"edit mode, no SmartFields", true, {}, "0", {}, false},
  };
  Create19 &p = Create19::instance();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // A store for this case alone, so tokens of an earlier case cannot turn up in the next list.
    TempRegistry caseStore;
    for (const auto &[name, token] : c.fields)
      put(QStringLiteral("P\\SmartFields"), QString::fromUtf8(name), QString::fromUtf8(token));
    if (c.defaultSmartFields)
      put(QStringLiteral("P\\Options"), QStringLiteral("DefaultSmartFields"), QString::fromUtf8(c.defaultSmartFields));
    // What an earlier visit left.
    p.SmartFieldText->setText(QStringLiteral("typed"));
    // Set to the opposite of what is expected, so that an init which leaves the box alone fails in
    // every case.
    p.SmartFieldsDefault->setChecked(!c.ticked);
    if (c.edit)
      openForEdit(p, QStringLiteral("P"));
    else
      enterByNext(p);
    EXPECT_EQ(p.Label1->text(), c.edit ? WizardPage::kEditTitle : WizardPage::kCreateTitle);
    EXPECT_EQ(p.NextBtn->caption(), c.edit ? QStringLiteral("Finish") : QStringLiteral("Next >"));
    EXPECT_EQ(entries(p.SmartFields), c.list);
    // The page's own list and the box on screen must agree, as a save takes the one and the user
    // sees the other.
    EXPECT_EQ(p.SmartFieldList(), c.list);
    EXPECT_EQ(p.SmartFieldCount(), c.list.size());
    // An empty list has no selection; otherwise the first entry is selected, though its text is
    // not put into the text box.
    EXPECT_EQ(p.SmartFields->currentIndex(), c.list.isEmpty() ? -1 : 0);
    EXPECT_EQ(p.SmartFieldText->text(), QString());
    EXPECT_EQ(p.SmartFieldsDefault->isChecked(), c.ticked);
    p.ExitPage();
  }
}

// The steps build on each other: each one starts from the list the step before has left, so their
// order matters.
TEST_F(SmartFieldsPageTest, ButtonsRefuseEmptyTextsAndChangeNothingThen) {
  Create19 &p = Create19::instance();
  enterByNext(p);
  const struct {
    const char *what;
    ImageButton *button;
    QString text;
    QStringList list;
    QString message; // title of the message shown, if any
  } steps[] = {
      {"delete on an empty list", p.DeleteBtn, "", {}, "No SmartFields To Delete"},
      {"create A", p.CreateBtn, "A", {"<!A!>"}, ""},
      {"create B", p.CreateBtn, "B", {"<!A!>", "<!B!>"}, ""},
      {"create with no text", p.CreateBtn, "", {"<!A!>", "<!B!>"}, "Empty SmartField"},
      {"update with no text", p.UpdateBtn, "", {"<!A!>", "<!B!>"}, "Empty SmartField"},
      {"update B to X", p.UpdateBtn, "X", {"<!A!>", "<!X!>"}, ""},
      {"delete A", p.DeleteBtn, "A", {"<!X!>"}, ""},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.what);
    // Selecting comes before the text is set, because picking an entry puts that entry's text into
    // the box and would overwrite the "X".
    if (QString::fromUtf8(s.what) == QStringLiteral("update B to X"))
      p.SmartFields->setCurrentIndex(1);
    // The earlier creates have ticked the box. It is unticked once here and must stay so through
    // both refusals, the update and the delete.
    if (QString::fromUtf8(s.what) == QStringLiteral("create with no text"))
      p.SmartFieldsDefault->setChecked(false); // a refused Create leaves the box alone
    p.SmartFieldText->setText(s.text);
    // Forgets the messages of earlier steps, so that the count below is for this press alone.
    dialogs::clearShown();
    emit s.button->activated();
    EXPECT_EQ(entries(p.SmartFields), s.list);
    const QList<dialogs::Shown> shown = script.shown();
    if (s.message.isEmpty()) {
      EXPECT_TRUE(shown.isEmpty());
    } else {
      ASSERT_EQ(shown.size(), 1);
      EXPECT_EQ(shown[0].title, s.message);
    }
  }
  // The update selected the first entry again, so the delete took A and left X.
  EXPECT_EQ(p.SmartFieldList(), QStringList{"<!X!>"});
  EXPECT_EQ(p.SmartFieldText->text(), QStringLiteral("X")); // the first entry is selected
  EXPECT_FALSE(p.SmartFieldsDefault->isChecked());

  // Picking an entry shows its text.
  p.SmartFieldText->setText(QStringLiteral("Y"));
  emit p.CreateBtn->activated();
  // A create that succeeds ticks the box, in contrast to the refused one above.
  EXPECT_TRUE(p.SmartFieldsDefault->isChecked());
  // The new entry Y is selected at index 1, so this is a real change of selection and the page
  // reacts to it.
  p.SmartFields->setCurrentIndex(0);
  EXPECT_EQ(p.SmartFieldText->text(), QStringLiteral("X"));
}

// The first Next is refused and the second succeeds without anything being typed again, which
// shows that the page kept its list after the failure.
TEST_F(SmartFieldsPageTest, FinishSavesAndAFailedSaveStays) {
  put(QStringLiteral("P\\SmartFields"), QStringLiteral("SmartField1"), QStringLiteral("<!A!>"));
  put(QStringLiteral("P\\SmartFields"), QStringLiteral("SmartField3"), QStringLiteral("<!C!>"));
  put(QStringLiteral("P\\Options"), QStringLiteral("DefaultSmartFields"), QStringLiteral("1"));
  const QString before = storeDump();
  Create19 &p = Create19::instance();
  openForEdit(p, QStringLiteral("P"));
  p.SmartFieldText->setText(QStringLiteral("D"));
  emit p.CreateBtn->activated();
  {
    // A, C and D are to be saved as 1, 2 and 3, so the refused value is D's. It also had a stored
    // value, C, which must be back afterwards.
    RefusingStore refuse(QStringLiteral("SmartField3"));
    p.NextPage();
  }
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, QStringLiteral("Save Failed"));
  EXPECT_EQ(shownWindow(), &p);
  EXPECT_EQ(storeDump(), before);

  // The create has ticked the box, so it is unticked here to tell the "0" of this save from the
  // "1" stored before.
  p.SmartFieldsDefault->setChecked(false);
  p.NextPage();
  EXPECT_EQ(shownWindow(), &Edit2::instance());
  EXPECT_FALSE(p.edit());
  // D was added behind the loaded entries and takes the number 3, which C had before.
  EXPECT_EQ(keyRows(QStringLiteral("P\\SmartFields")),
            rows({{"SmartField1", "<!A!>"}, {"SmartField2", "<!C!>"}, {"SmartField3", "<!D!>"}}));
  EXPECT_EQ(GetMachineSetting(tree::kApp, QStringLiteral("P\\Options"), QStringLiteral("DefaultSmartFields"), QString()),
            QStringLiteral("0"));
}

TEST_F(SmartFieldsPageTest, CreateModeLeadsOnAndBackWithoutWriting) {
  const QString before = storeDump();
  Create19 &p = Create19::instance();
  enterByNext(p);
  p.SmartFieldText->setText(QStringLiteral("A"));
  emit p.CreateBtn->activated();
  p.NextPage();
  EXPECT_EQ(shownWindow(), &Create17::instance());
  // Back does not run the page's init, which would have emptied the list.
  Create17::instance().PreviousPage();
  EXPECT_EQ(shownWindow(), &p);
  EXPECT_EQ(p.SmartFieldList(), QStringList{"<!A!>"}); // Back shows it as it was left
  p.PreviousPage();
  EXPECT_EQ(shownWindow(), &Create16::instance());
  // Compared at the end, after Next and both Backs, so a write by one of them would show.
  EXPECT_EQ(storeDump(), before);
}

} // namespace
