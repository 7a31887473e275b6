/*
 * Tests the SmartField list first as a plain object and then together with its stored form. The
 * first test runs each action on a prepared list and checks everything the action may change. The
 * others follow one path: readStored feeds load, the list is edited, and write stores it inside
 * saveEditGroup, which makes the whole write succeed or fail as one. Each of these uses a
 * temporary store of its own.
 */
#include "toolkit/wizard/SmartFieldList.h"

#include <gtest/gtest.h>
#include <functional>

#include "tests/toolkit/wizard/WizardFixture.h"
#include "tests/support/RefusingStore.h"
#include "toolkit/wizard/EditSave.h"
#include "tests/support/TempRegistry.h"

namespace {

using smartfields::Refusal;
using smartfields::SmartFieldList;

// Builds the list through create itself, which leaves the newest entry selected, so the wanted
// entry is selected at the end.
SmartFieldList listOf(const QStringList &texts, int selected) {
  SmartFieldList l;
  for (const QString &t : texts) {
    l.text = t;
    l.create();
  }
  l.select(selected);
  return l;
}

// Each row checks tokens, selection, text and default box together, so that a refused action which
// changes one of them is caught.
TEST(SmartFieldList, CreateUpdateDelete) {
  struct Case {
    const char *what;
    SmartFieldList start;
    std::function<Refusal(SmartFieldList &)> action;
    Refusal refusal;
    QStringList tokens;
    int selected;
    QString text;
    bool byDefault;
  };
  // Takes the list by value and sets the text and the box last, because create empties the text
  // and ticks the box.
  auto withText = [](SmartFieldList l, const QString &text, bool byDefault) {
    l.text = text;
    l.byDefault = byDefault;
    return l;
  };
  // For example, B is replaced by X in A, B, C: the tokens become A, X, C, the selection goes to
  // entry 0 and the text to "A". An empty list has the selection -1. Update on it reports no
  // refusal, while delete does.
  const Case cases[] = {
      {"create on an empty list", withText({}, "A", false), [](auto &l) { return l.create(); }, Refusal::None,
       {"<!A!>"}, 0, "", true},
      {"create keeps blanks and allows duplicates", withText(listOf({" "}, 0), " ", false),
       [](auto &l) { return l.create(); }, Refusal::None, {"<! !>", "<! !>"}, 1, "", true},
      {"create with an empty text changes nothing, the default box included", withText(listOf({"A"}, 0), "", false),
       [](auto &l) { return l.create(); }, Refusal::EmptyText, {"<!A!>"}, 0, "", false},
      {"update replaces the selected entry and selects the first",
       withText(listOf({"A", "B", "C"}, 1), "X", false), [](auto &l) { return l.update(); }, Refusal::None,
       {"<!A!>", "<!X!>", "<!C!>"}, 0, "A", false},
      {"update with an empty text changes nothing", withText(listOf({"A", "B"}, 1), "", true),
       [](auto &l) { return l.update(); }, Refusal::EmptyText, {"<!A!>", "<!B!>"}, 1, "", true},
      {"update on an empty list does nothing", withText({}, "X", false), [](auto &l) { return l.update(); },
       Refusal::None, {}, -1, "X", false},
      {"delete the middle entry", withText(listOf({"A", "B", "C"}, 1), "B", true), [](auto &l) { return l.remove(); },
       Refusal::None, {"<!A!>", "<!C!>"}, 0, "A", true},
      {"delete the only entry unticks the default box", withText(listOf({"A"}, 0), "A", true),
       [](auto &l) { return l.remove(); }, Refusal::None, {}, -1, "", false},
      {"delete on an empty list", withText({}, "X", true), [](auto &l) { return l.remove(); },
       Refusal::NothingToDelete, {}, -1, "X", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, since the case is const and the action changes the list it is given.
    SmartFieldList l = c.start;
    EXPECT_EQ(c.action(l), c.refusal);
    EXPECT_EQ(l.tokens(), c.tokens);
    EXPECT_EQ(l.count(), c.tokens.size());
    EXPECT_EQ(l.selected(), c.selected);
    EXPECT_EQ(l.text, c.text);
    EXPECT_EQ(l.byDefault, c.byDefault);
  }
  EXPECT_EQ(smartfields::refusalTitle(Refusal::EmptyText), QStringLiteral("Empty SmartField"));
  EXPECT_EQ(smartfields::refusalText(Refusal::EmptyText), QStringLiteral("You have not entered a SmartField."));
  EXPECT_EQ(smartfields::refusalTitle(Refusal::NothingToDelete), QStringLiteral("No SmartFields To Delete"));
  EXPECT_EQ(smartfields::refusalText(Refusal::NothingToDelete), QStringLiteral("No SmartFields to delete"));
}

// Stored numbers 1 and 3 load as two entries and are saved as 1 and 2. The token order is kept and
// the gap is closed.
TEST(SmartFieldList, StoredListIsRenumberedOnSaveInOneTransaction) {
  TempRegistry store;
  // Set so that an expanded token would read "<!expanded!>" and could not pass for the typed one.
  qputenv("TOVU_SF_NAME", "expanded");
  const QString fields = QStringLiteral("Toolkit\\Demo\\SmartFields");
  SaveMachineSetting(QStringLiteral("Tovu"), fields, QStringLiteral("SmartField1"), QStringLiteral("<!Client!>"));
  SaveMachineSetting(QStringLiteral("Tovu"), fields, QStringLiteral("SmartField3"), QStringLiteral("<!%TOVU_SF_NAME%!>"));

  SmartFieldList l;
  // readStored takes the Product's key and finds the SmartFields key below it.
  l.load(smartfields::readStored(QStringLiteral("Toolkit\\Demo")));
  EXPECT_EQ(l.tokens(), (QStringList{"<!Client!>", "<!%TOVU_SF_NAME%!>"}));
  EXPECT_EQ(l.selected(), 0);
  // Loading selects the first entry but leaves the text empty, unlike update and delete, which
  // show the text of the entry they select.
  EXPECT_EQ(l.text, QString());
  EXPECT_TRUE(smartfields::readByDefault(QStringLiteral("Toolkit\\Demo"))); // missing: ticked
  l.byDefault = false;
  // write is passed as a function, so that saveEditGroup can run it as one transaction and report
  // whether it was stored.
  ASSERT_TRUE(saveEditGroup([&] { smartfields::write(QStringLiteral("Toolkit\\Demo"), l); }));
  const auto stored = GetAllStoredMachineSettings(QStringLiteral("Tovu"), QStringLiteral("Toolkit\\Demo\\SmartFields"));
  // Two values and no third: the old SmartField3 must go, or the second entry would be loaded
  // twice.
  ASSERT_EQ(stored.size(), 2);
  EXPECT_EQ(stored[0].first, QStringLiteral("SmartField1"));
  EXPECT_EQ(stored[0].second.text, QStringLiteral("<!Client!>"));
  EXPECT_EQ(stored[1].first, QStringLiteral("SmartField2"));
  EXPECT_EQ(stored[1].second.text, QStringLiteral("<!%TOVU_SF_NAME%!>"));
  EXPECT_FALSE(stored[1].second.expandable); // a token is stored as typed, never expanded
  EXPECT_FALSE(smartfields::readByDefault(QStringLiteral("Toolkit\\Demo")));

  // Emptied, the key goes; a refused write leaves everything as it was.
  l.remove();
  // Two entries, so two removals empty the list.
  l.remove();
  // An emptied list has no token to write, so the refusal is set on the default box's value. The
  // tokens must still be there afterwards, although the save was to remove them.
  RefusingStore refuse(QStringLiteral("DefaultSmartFields"));
  const QString before = storeDump();
  EXPECT_FALSE(saveEditGroup([&] { smartfields::write(QStringLiteral("Toolkit\\Demo"), l); }));
  EXPECT_EQ(storeDump(), before);
  qunsetenv("TOVU_SF_NAME");
}

// Deleting the one entry also unticks the default box, which is why "0" is stored although nothing
// here sets it.
TEST(SmartFieldList, EmptiedListLeavesNoKey) {
  TempRegistry store;
  SaveMachineSetting(QStringLiteral("Tovu"), QStringLiteral("P\\SmartFields"), QStringLiteral("SmartField1"),
                     QStringLiteral("<!A!>"));
  SmartFieldList l;
  l.load(smartfields::readStored(QStringLiteral("P")));
  // load has selected the first entry, so remove needs no select before it.
  l.remove();
  ASSERT_TRUE(saveEditGroup([&] { smartfields::write(QStringLiteral("P"), l); }));
  // The dump is searched for the key's path, so a key left behind without values would count as
  // well if it is listed.
  EXPECT_FALSE(storeDump().contains(QStringLiteral("P\\SmartFields")));
  EXPECT_EQ(GetMachineSetting(QStringLiteral("Tovu"), QStringLiteral("P\\Options"), QStringLiteral("DefaultSmartFields"),
                              QString()),
            QStringLiteral("0"));
}

} // namespace

namespace {

// A SmartFields key with a subkey (only an imported file makes one) cannot be
// deleted whole: the save still removes every old value, and leaves the
// subkey, which holds no SmartField, as it was.
TEST(SmartFieldList, SaveRemovesEveryOldValueAlsoBesideASubkey) {
  // Three tokens F1 to F3. With F1 removed, F2 and F3 move to the numbers 1 and 2, and the old
  // number 3 has to be removed by itself.
  TempRegistry store;
  const QString fields = QStringLiteral("P\\SmartFields");
  for (const char *n : {"1", "2", "3"})
    SaveMachineSetting(QStringLiteral("Tovu"), fields, QStringLiteral("SmartField") + QLatin1String(n),
                       QStringLiteral("<!F%1!>").arg(QLatin1String(n)));
  // The value under Extra is there to be found unchanged after the save.
  SaveMachineSetting(QStringLiteral("Tovu"), fields + QStringLiteral("\\Extra"), QStringLiteral("x"), QStringLiteral("y"));
  SmartFieldList l;
  l.load(smartfields::readStored(QStringLiteral("P")));
  ASSERT_EQ(l.remove(), smartfields::Refusal::None); // SmartField1
  ASSERT_TRUE(saveEditGroup([&] { smartfields::write(QStringLiteral("P"), l); }));
  // The whole table is compared, so a leftover SmartField3 would fail.
  EXPECT_EQ(GetAllMachineSettings(QStringLiteral("Tovu"), fields),
            (SettingsTable{{QStringLiteral("SmartField1"), QStringLiteral("<!F2!>")},
                           {QStringLiteral("SmartField2"), QStringLiteral("<!F3!>")}}));
  EXPECT_EQ(GetMachineSetting(QStringLiteral("Tovu"), fields + QStringLiteral("\\Extra"), QStringLiteral("x"), QString()),
            QStringLiteral("y"));

  // Emptied, the key keeps its subkey and no value.
  l.remove();
  // F2 and F3 were left, hence two removals.
  l.remove();
  ASSERT_TRUE(saveEditGroup([&] { smartfields::write(QStringLiteral("P"), l); }));
  // No old value may remain, or the emptied list would come back at the next load.
  EXPECT_TRUE(GetAllMachineSettings(QStringLiteral("Tovu"), fields).isEmpty());
}

} // namespace
