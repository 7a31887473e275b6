/*
 * Checks that a wizard topic list can be loaded, edited and stored back with its prerequisites
 * carried along. The tests seed three tables (paths by topic name, a number by topic name, and
 * prerequisite numbers by number), load them with ReadTopicLists, change the list in memory, and
 * compare what RewriteTopicList stores with the rows expected, order included. Prerequisites are
 * stored as numbers, so moving or deleting a topic can change rows that belong to other topics.
 * Group saves run through saveEditGroup, which has to leave the store as it was when one write
 * fails.
 */
#include "toolkit/wizard/TopicList.h"

#include <QDir>
#include <functional>

#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Registry.h"
#include "tests/support/RefusingStore.h"
#include "tests/toolkit/wizard/WizardFixture.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/ProductReg.h"

namespace {

const QString kKey = QStringLiteral("Toolkit\\K");

class TopicListTest : public WizardTest {
protected:
  // A Product made with the Toolkit with topics A, B, C, D; C needs A and B,
  // B needs A, D needs C.
  void SetUp() override {
    putRows(kKey + "\\Topics", rows({{"A", "a.doc"}, {"B", "b.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}));
    // IndexTable turns a name into a number, and Matrix lists prerequisites by those numbers: C
    // has number 2, and row 2 holds "0 1", which means A and B.
    putRows(kKey + "\\Dependencies\\IndexTable", rows({{"A", "0"}, {"B", "1"}, {"C", "2"}, {"D", "3"}}));
    putRows(kKey + "\\Dependencies\\Matrix", rows({{"0", ""}, {"1", "0"}, {"2", "0 1"}, {"3", "2"}}));
  }
};

TEST_F(TopicListTest, ReadTopicListsPutsAddedTopicsAfterTheStandardSet) {
  putRows("P\\Topics", rows({{"S1", "1.doc"}, {"S2", "2.doc"}, {"S3", "3.doc"}}));
  putRows("P\\Toolkit\\Topics", rows({{"T1", "t1.doc"}, {"T2", "t2.doc"}}));
  const TopicTables installed = ReadTopicLists("P", false);
  EXPECT_EQ(installed.TopicCount, 5);
  EXPECT_EQ(installed.ToolkitTopicCount, 2);
  EXPECT_TRUE(installed.ToolkitTopicsExist);
  EXPECT_EQ(installed.standardCount(), 3);
  QStringList names;
  // Stored positions run on across both tables, so T1, the first added topic, gets 3 and not 0.
  for (const WizardTopic &t : installed.topics())
    names << t.name + "=" + t.path + "@" + QString::number(t.storedPosition);
  EXPECT_EQ(names, QStringList({"S1=1.doc@0", "S2=2.doc@1", "S3=3.doc@2", "T1=t1.doc@3", "T2=t2.doc@4"}));

  // A Product made with the Toolkit never reads a Toolkit\Topics of its own.
  putRows(kKey + "\\Toolkit\\Topics", rows({{"X", "x.doc"}}));
  const TopicTables toolkit = ReadTopicLists(kKey, true);
  EXPECT_EQ(toolkit.TopicCount, 4);
  EXPECT_EQ(toolkit.ToolkitTopicCount, 0);
  EXPECT_FALSE(toolkit.ToolkitTopicsExist);

  // A key that does not exist reads as an empty list with a count of zero, not as an error.
  const TopicTables none = ReadTopicLists("Nothing", false);
  EXPECT_EQ(none.TopicCount, 0);
  EXPECT_TRUE(none.topics().isEmpty());
}

// Each case edits the loaded list of A, B, C, D and stores it.
struct RewriteCase {
  const char *what;
  std::function<void(WizardTopicList &)> edit;
  // The rows expected in each table after the rewrite. Their order matters, because keyRows
  // returns rows as the store enumerates them.
  SettingsTable topics, index, matrix;
};

TEST_F(TopicListTest, RewriteKeepsEveryTopicsPrerequisites) {
  // Expected Matrix rows use the new positions in ascending order. With A moved last, C stands at
  // 1 and needs B at 0 and A at 3, hence "0 3". A deleted topic vanishes from the rows of those
  // that needed it, and what it needed itself is not passed on to them. A renamed topic keeps its
  // links, so X still serves C as number 1.
  const QList<RewriteCase> cases = {
      {"unchanged", [](WizardTopicList &) {},
       rows({{"A", "a.doc"}, {"B", "b.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}),
       rows({{"A", "0"}, {"B", "1"}, {"C", "2"}, {"D", "3"}}), rows({{"0", ""}, {"1", "0"}, {"2", "0 1"}, {"3", "2"}})},
      {"reversed", [](WizardTopicList &l) { std::reverse(l.begin(), l.end()); },
       rows({{"D", "d.doc"}, {"C", "c.doc"}, {"B", "b.doc"}, {"A", "a.doc"}}),
       rows({{"D", "0"}, {"C", "1"}, {"B", "2"}, {"A", "3"}}), rows({{"0", "1"}, {"1", "2 3"}, {"2", "3"}, {"3", ""}})},
      {"first moved last", [](WizardTopicList &l) { l.move(0, 3); },
       rows({{"B", "b.doc"}, {"C", "c.doc"}, {"D", "d.doc"}, {"A", "a.doc"}}),
       rows({{"B", "0"}, {"C", "1"}, {"D", "2"}, {"A", "3"}}), rows({{"0", "3"}, {"1", "0 3"}, {"2", "1"}, {"3", ""}})},
      {"B deleted", [](WizardTopicList &l) { l.removeAt(1); },
       rows({{"A", "a.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}), rows({{"A", "0"}, {"C", "1"}, {"D", "2"}}),
       rows({{"0", ""}, {"1", "0"}, {"2", "1"}})},
      {"A deleted", [](WizardTopicList &l) { l.removeAt(0); },
       rows({{"B", "b.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}), rows({{"B", "0"}, {"C", "1"}, {"D", "2"}}),
       rows({{"0", ""}, {"1", "0"}, {"2", "1"}})},
      {"B renamed X, path changed", [](WizardTopicList &l) { l[1].name = "X"; l[1].path = "x.doc"; },
       rows({{"A", "a.doc"}, {"X", "x.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}),
       rows({{"A", "0"}, {"X", "1"}, {"C", "2"}, {"D", "3"}}), rows({{"0", ""}, {"1", "0"}, {"2", "0 1"}, {"3", "2"}})},
      {"E added first, then B deleted",
       [](WizardTopicList &l) {
         // E was never loaded, so it has no stored name to look up and ends with an empty Matrix
         // row.
         WizardTopic e;
         e.name = "E";
         e.path = "e.doc";
         l.prepend(e);
         // B was at 1 before E went in front, so it is now at 2.
         l.removeAt(2);
       },
       rows({{"E", "e.doc"}, {"A", "a.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}),
       rows({{"E", "0"}, {"A", "1"}, {"C", "2"}, {"D", "3"}}), rows({{"0", ""}, {"1", ""}, {"2", "1"}, {"3", "2"}})},
      {"one left", [](WizardTopicList &l) { l = {l[2]}; }, rows({{"C", "c.doc"}}), rows({{"C", "0"}}), rows({{"0", ""}})},
  };
  for (const RewriteCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a store of its own: rows left by the case before would alter both content
    // and order. The new store is empty, so SetUp has to seed it again.
    TempRegistry fresh;
    SetUp();
    WizardTopicList list = ReadTopicLists(kKey, true).topics();
    c.edit(list);
    // For a Product made with the Toolkit the count covers the whole list, so everything lands
    // under Topics.
    RewriteTopicList(kKey, true, int(list.size()), list);
    EXPECT_EQ(keyRows(kKey + "\\Topics"), c.topics);
    EXPECT_EQ(keyRows(kKey + "\\Dependencies\\IndexTable"), c.index);
    EXPECT_EQ(keyRows(kKey + "\\Dependencies\\Matrix"), c.matrix);
  }
}

TEST_F(TopicListTest, InstalledProductKeepsItsStandardSetUnderTopics) {
  putRows("P\\Topics", rows({{"S1", "1.doc"}, {"S2", "2.doc"}}));
  putRows("P\\Toolkit\\Topics", rows({{"T1", "t1.doc"}, {"T2", "t2.doc"}}));
  WizardTopicList list = ReadTopicLists("P", false).topics();
  list.move(3, 0); // an added topic to the front
  // The count of 2 splits the list by position, not by where a topic came from: T2 and S1 go under
  // Topics, while S2, once standard, moves to Toolkit\Topics with T1.
  RewriteTopicList("P", false, 2, list);
  EXPECT_EQ(keyRows("P\\Topics"), rows({{"T2", "t2.doc"}, {"S1", "1.doc"}}));
  EXPECT_EQ(keyRows("P\\Toolkit\\Topics"), rows({{"S2", "2.doc"}, {"T1", "t1.doc"}}));
  // Without old tables every topic gets its position and no prerequisite.
  EXPECT_EQ(keyRows("P\\Dependencies\\IndexTable"), rows({{"T2", "0"}, {"S1", "1"}, {"S2", "2"}, {"T1", "3"}}));
  EXPECT_EQ(keyRows("P\\Dependencies\\Matrix"), rows({{"0", ""}, {"1", ""}, {"2", ""}, {"3", ""}}));
}

TEST_F(TopicListTest, BadStoredRowsAreIgnored) {
  // Tables whose rows do not follow the positions: numbers are looked up by
  // name, and rows that are no plain number describe nothing.
  const StoredDependencies deps(rows({{"A", "7"}, {"B", "3"}, {"C", " 1"}, {"D", "x"}, {"E", "-1"}, {"F", "03"}}),
                                rows({{"7", "3 3  x 99 07"}, {"3", "7"}, {"1", "3"}, {"x", "7"}, {"07", "3"}}));
  WizardTopicList list;
  for (const char *n : {"B", "A", "C", "D"})
  {
    WizardTopic t;
    // Both names are equal, as for a topic that was loaded and not renamed.
    t.name = t.storedName = n;
    t.storedPosition = int(list.size());
    list.append(t);
  }
  // The results are positions in this list, B, A, C, D. B has number 3, whose row names 7, which
  // is A at position 1. A's row gives 3 twice, which is B at 0 and counts once; x, 99 and 07 match
  // no topic. C and D have no plain number, so they get nothing even though rows "1" and "x"
  // exist.
  EXPECT_EQ(deps.prerequisites(list), QList<QList<int>>({{1}, {0}, {}, {}}));

  // The result is sorted and free of duplicates; 9 is dropped because it is too large for the 5
  // passed in.
  EXPECT_EQ(parseTopicNumbers("4 1  2 x -3 02 4 9", 5), QList<int>({1, 2, 4}));
  // Sorting is by value, not as text, so 10 comes after 2.
  EXPECT_EQ(joinTopicNumbers({10, 2, 2, 1}), "1 2 10");
}

TEST_F(TopicListTest, UnchangedPathsKeepTheirStoredForm) {
  // An imported path that holds %...% but is stored as a plain text, and one
  // stored as an expandable text.
  reg::Key key;
  ASSERT_EQ(reg::createKey(reg::Root::LocalMachine, "Software\\Tovu\\" + kKey + "\\Topics", key), reg::Status::Ok);
  // Writing through the registry layer lets the test pick the value type itself. The closing zero
  // is part of the stored data. A and B already exist from SetUp and keep their places.
  reg::setValue(key, "A", reg::TypeSz, QByteArray("%50%x%.doc") + '\0');
  reg::setValue(key, "B", reg::TypeExpandSz, QByteArray("%HOME%\\b.doc") + '\0');
  WizardTopicList list = ReadTopicLists(kKey, true).topics();
  EXPECT_EQ(list[1].path, "%HOME%\\b.doc");
  // Nothing was edited, so each path must go back with the type it had, whatever percent signs its
  // text holds.
  RewriteTopicList(kKey, true, 4, list);
  const auto stored = GetAllStoredMachineSettings(tree::kApp, kKey + "\\Topics");
  ASSERT_EQ(stored.size(), 4);
  EXPECT_EQ(stored[0].first, "A");
  EXPECT_FALSE(stored[0].second.expandable);
  EXPECT_EQ(stored[0].second.text, "%50%x%.doc");
  EXPECT_TRUE(stored[1].second.expandable);
  EXPECT_EQ(stored[1].second.text, "%HOME%\\b.doc");
}

TEST_F(TopicListTest, AFailedGroupSaveLeavesTheStoreUnchanged) {
  const QString before = storeDump();
  dialogs::Script script;
  {
    RefusingStore refusing("D"); // the last topic cannot be written
    WizardTopicList list = ReadTopicLists(kKey, true).topics();
    // Reversing changes the order of the rows, and storeDump follows that order, so a
    // half-finished rewrite could not pass as unchanged.
    std::reverse(list.begin(), list.end());
    EXPECT_FALSE(saveEditGroup([&] { RewriteTopicList(kKey, true, 4, list); }));
  }
  EXPECT_EQ(storeDump(), before);
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, "Save Failed");

  // The refusal ended with the block above, so the same kind of save now goes through.
  WizardTopicList list = ReadTopicLists(kKey, true).topics();
  list.removeAt(0);
  EXPECT_TRUE(saveEditGroup([&] { RewriteTopicList(kKey, true, 3, list); }));
  EXPECT_EQ(keyRows(kKey + "\\Topics"), rows({{"B", "b.doc"}, {"C", "c.doc"}, {"D", "d.doc"}}));
  // Still the one message from the failed save: a successful one shows nothing.
  EXPECT_EQ(script.shown().size(), 1);
}

} // namespace
