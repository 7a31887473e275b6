// The edit saves that take names (the Product Settings rename, a topic's
// update on the Topics page, the Topic Order page's Finish and the section
// flags' Finish), each with an over-long name and with names loaded twice:
// a name the store cannot hold is refused with the page's own message and
// changes nothing, a save is stored whole or not at all, and a save of what
// was loaded keeps what Tovu and the Toolkit read.
#include <QListWidget>
#include <QRadioButton>
#include <functional>

#include "common/OptionValues.h"
#include "tests/toolkit/wizard/PageFixture.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create12.h"
#include "toolkit/wizard/Create13.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create20.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/SectionsPage.h"
#include "toolkit/wizard/TopicList.h"

namespace {

const QString kOverLong(16384, QLatin1Char('N')); // one more than a value name may hold

// An installed Product P whose topic lists hold the name Intro twice (only
// an imported file makes that), its dependency tables as the Toolkit writes
// them: the IndexTable holds Intro once, with the number it got last.
// Intro (1) needs A, Intro (2) needs Intro (1), C needs A and Intro (2).
// A Product of the Toolkit's list has the same display name.
class EditSavesTest : public PageTest {
protected:
  void SetUp() override {
    PageTest::SetUp();
    seed();
  }
  static void seed() {
    putRows("Products", rows({{"Demo", "P"}}));
    putRows("Toolkit\\Products", rows({{"Demo", "Q"}}));
    put("P", "CreationDate", "1/1/2020");
    putRows("P\\Topics", rows({{"A", "a.doc"}, {"Intro", "i1.doc"}}));
    putRows("P\\Toolkit\\Topics", rows({{"Intro", "i2.doc"}, {"C", "c.doc"}}));
    putRows("P\\Dependencies\\IndexTable", rows({{"A", "0"}, {"Intro", "2"}, {"C", "3"}}));
    putRows("P\\Dependencies\\Matrix", rows({{"0", ""}, {"1", "0"}, {"2", "1"}, {"3", "0 2"}}));
    putRows("P\\Options", rows({{"UserDefined1", "Intro"}, {"UserDefined1Path", "u1.doc"}, {"UserDefined2", "Intro"},
                                {"UserDefined2Path", "u2.doc"}, {"ShowUserDefined2", "0"}, {"UserDefined2Pos", "3"}}));
    chooseProduct("Demo", "P", false);
  }

  // What the programs read of the Product: its list entries, its topics in
  // order with their documents and each topic's prerequisites (as the
  // Toolkit's pages take them), and its sections as Tovu reads them.
  static QStringList reading() {
    QStringList out;
    for (const char *list : {"Products", "Toolkit\\Products"})
      for (const auto &[name, key] : keyRows(QString::fromLatin1(list)))
        out << QStringLiteral("%1: %2=%3").arg(QLatin1String(list), name, key);
    const WizardTopicList topics = ReadTopicLists(QStringLiteral("P"), false).topics();
    const QList<QList<int>> needs = StoredDependencies::read(QStringLiteral("P"), false).prerequisites(topics);
    for (int p = 0; p < topics.size(); ++p) {
      QStringList names;
      for (int q : needs[p])
        names << QStringLiteral("%1 (%2)").arg(topics[q].name).arg(q);
      out << QStringLiteral("topic %1: %2 %3 needs %4").arg(p).arg(topics[p].name, topics[p].path, names.join(QStringLiteral(", ")));
    }
    for (int n = 1; n <= 2; ++n) {
      auto read = [](const QString &name) { return GetMachineSetting(tree::kApp, QStringLiteral("P\\Options"), name, QString()); };
      out << QStringLiteral("section %1: %2 at %3 shown %4")
                 .arg(n)
                 .arg(read(tree::userDefinedName(n)))
                 .arg(options::position(read(tree::userDefinedPos(n))))
                 .arg(options::flagSet(read(tree::showUserDefined(n))));
    }
    return out;
  }

  static void select(Create8 &page, int k) {
    page.Topics->setCurrentIndex(k);
    emit page.Topics->activated(k);
  }
  static void throughSectionPages() {
    for (WizardPage *p : {static_cast<WizardPage *>(&Create10::instance()), static_cast<WizardPage *>(&Create11::instance()),
                          static_cast<WizardPage *>(&Create12::instance()), static_cast<WizardPage *>(&Create13::instance()),
                          static_cast<WizardPage *>(&Create14::instance()), static_cast<WizardPage *>(&Create15::instance()),
                          static_cast<WizardPage *>(&Create16::instance())})
      p->NextPage();
  }
};

struct EditSave {
  const char *what;
  // Enters an over-long name where the page takes one, and finishes.
  std::function<void()> overLong;
  const char *refusal; // the page's message; empty: the name is data and is stored
  // Opens the page on the stored Product and finishes with nothing changed.
  std::function<void()> unchanged;
};

TEST_F(EditSavesTest, OverLongAndTwiceLoadedNamesInEveryEditSave) {
  Create2 &setup = Create2::instance();
  Create8 &topics = Create8::instance();
  Create20 &order = Create20::instance();
  const QList<EditSave> saves = {
      {"rename",
       [&] {
         openForEdit(setup);
         setup.ProductName->setText(kOverLong);
         setup.NextPage();
       },
       "Invalid Product Name",
       [&] {
         openForEdit(setup);
         setup.NextPage();
       }},
      {"topic update",
       [&] {
         openForEdit(topics);
         select(topics, 1);
         topics.TopicName->setText(kOverLong);
         topics.UpdateTopic();
         topics.NextPage();
       },
       "Invalid Topic Name",
       [&] {
         openForEdit(topics);
         select(topics, 2); // the second Intro, updated as it stands
         topics.UpdateTopic();
         topics.NextPage();
       }},
      {"order Finish", nullptr, "",
       [&] {
         openForEdit(order);
         order.NextPage();
       }},
      {"order Finish after moves back and forth", nullptr, "",
       [&] {
         openForEdit(order);
         order.OrderOption[1]->setChecked(true);
         press(order.MoveUpBtn); // Intro (1) after Intro (2)
         press(order.MoveUpBtn); // and after C
         press(order.MoveDownBtn);
         press(order.MoveDownBtn);
         order.NextPage();
       }},
      {"section flags",
       [&] {
         openForEdit(Create10::instance());
         SectionsPage::nameBox(1)->setText(kOverLong);
         throughSectionPages();
       },
       "",
       [&] {
         openForEdit(Create10::instance());
         throughSectionPages();
       }},
  };
  for (const EditSave &save : saves) {
    SCOPED_TRACE(save.what);
    TempRegistry ownStore; // each row on the Product as seeded
    seed();
    if (save.overLong) {
      const QStringList before = reading();
      const QString dump = storeDump();
      dialogs::clearShown();
      save.overLong();
      if (*save.refusal) {
        const QList<dialogs::Shown> shown = dialogs::shown();
        EXPECT_EQ(shown.isEmpty() ? QString() : shown.first().title, QString::fromLatin1(save.refusal));
        EXPECT_TRUE(!shown.isEmpty() && shown.first().text.contains(QStringLiteral("at most 16,383")));
        if (QString::fromLatin1(save.what) == QLatin1String("rename"))
          EXPECT_EQ(storeDump(), dump);
        EXPECT_EQ(reading(), before);
      } else {
        EXPECT_TRUE(dialogs::shown().isEmpty());
        EXPECT_EQ(GetMachineSetting(tree::kApp, QStringLiteral("P\\Options"), tree::userDefinedName(1), QString()), kOverLong);
        put("P\\Options", tree::userDefinedName(1), QStringLiteral("Intro"));
      }
      for (QWidget *w : shownWindows())
        w->hide();
      toolkit::state() = toolkit::ToolkitState();
      chooseProduct("Demo", "P", false);
    }
    const QStringList before = reading();
    dialogs::clearShown();
    save.unchanged();
    EXPECT_TRUE(dialogs::shown().isEmpty());
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
    EXPECT_EQ(reading(), before);
    EXPECT_EQ(keyRows("P\\Dependencies\\Matrix"), rows({{"0", ""}, {"1", "0"}, {"2", "1"}, {"3", "0 2"}}));
    EXPECT_EQ(keyRows("P\\Dependencies\\IndexTable"), rows({{"A", "0"}, {"Intro", "2"}, {"C", "3"}}));
    Edit2::instance().hide();
    toolkit::state() = toolkit::ToolkitState();
    chooseProduct("Demo", "P", false);
  }
  // The Dependencies page shows every prerequisite of the twice-loaded name.
  Create9 &deps = Create9::instance();
  openForEdit(deps);
  EXPECT_EQ(deps.Depends.mid(0, 4), (QStringList{"", "0", "1", "0 2"}));
}

// Past the pages' checks, a name the store refuses fails the whole save:
// "Save Failed", and nothing of it is stored.
TEST_F(EditSavesTest, AnEditSaveWithANameTheStoreRefusesStoresNothing) {
  WizardTopicList list = ReadTopicLists(QStringLiteral("P"), false).topics();
  list[1].name = kOverLong;
  const struct {
    const char *what;
    std::function<void()> writes;
  } cases[] = {
      {"rename",
       [] {
         DeleteMachineSetting(tree::kApp, tree::kProducts, QStringLiteral("Demo"));
         SaveMachineSetting(tree::kApp, tree::kProducts, kOverLong, QStringLiteral("P"));
       }},
      {"topic list", [&] { RewriteTopicList(QStringLiteral("P"), false, 2, list); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString before = storeDump();
    dialogs::clearShown();
    EXPECT_FALSE(saveEditGroup(c.writes));
    ASSERT_EQ(dialogs::shown().size(), 1);
    EXPECT_EQ(dialogs::shown()[0].title, QStringLiteral("Save Failed"));
    EXPECT_EQ(storeDump(), before);
  }
}

} // namespace
