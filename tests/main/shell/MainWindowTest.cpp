/*
 * Drives a real MainWindow against a temporary settings store and scripted dialogs, and reads its
 * public widgets and counters to see what happened. A typical test writes Products into the store,
 * builds the window, calls Load, then calls the same handlers the controls use. Settings and
 * scripted answers must be in place before the call that reads them, since Load can itself ask a
 * question. The fixture counts requests to end the program instead of letting them end the test
 * run. The tab strip's hit rules are tested on a bare TabStrip, without a window or a store.
 */
#include "main/shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/richtext/RichTextViewer.h"
#include "settings/Settings.h"
#include "settings/cRegistry.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/DamagedStore.h"
#include "tests/support/FullDisk.h"

namespace {

const QString kApp = QStringLiteral("Tovu");

void save(const QString &section, const QString &name, const QString &data) { SaveMachineSetting(kApp, section, name, data); }

// Stores one Product the way the window reads it: an entry name = key in the list section, then
// the topics and options under that key. Topic names count from 1 but their files from 0, so two
// topics give "Topic 1" = /docs/t0.doc and "Topic 2" = /docs/t1.doc. With 0 topics no Topics value
// is written at all.
void product(const QString &listSection, const QString &name, const QString &key, int topics,
             const QString &topicPrefix = QStringLiteral("Topic ")) {
  save(listSection, name, key);
  // A Toolkit Product keeps its settings below the Toolkit branch too: key "M" listed in
  // Toolkit\Products has its topics in Toolkit\M\Topics, while an installed "B" has them in
  // B\Topics.
  const QString path = listSection.startsWith(QLatin1String("Toolkit")) ? QStringLiteral("Toolkit\\") + key : key;
  for (int i = 0; i < topics; ++i)
    save(path + QStringLiteral("\\Topics"), topicPrefix + QString::number(i + 1), QStringLiteral("/docs/t%1.doc").arg(i));
  // The title is made from the name, so the course name field tells which Product is loaded: "Made
  // Here" gives "Made Here Title".
  save(path + QStringLiteral("\\Options"), QStringLiteral("DefaultCourseName"), name + QStringLiteral(" Title"));
}

// Writes a value into an earlier version's per-user store.
void oldSetting(const QString &app, const QString &section, const QString &name, const QString &data) {
  cRegistry r;
  // Earlier settings stand in the current user's branch, unlike those written by save(), which go
  // to the machine's. That difference is what lets Load tell old settings from present ones.
  r.setClassKey(cRegistry::HKEY_CURRENT_USER);
  r.setSectionKey(QStringLiteral("Software\\") + kUserSettingsStore + QLatin1Char('\\') + app + QLatin1Char('\\') + section);
  r.setValueKey(name);
  r.setValueType(cRegistry::REG_SZ);
  // The root, path, name and type are set beforehand because this call takes only the data.
  r.setValue(data);
}

// Presses and releases the mouse on an image button's picture, through the
// window system's path, as a person does.
void clickButton(ImageButton *button) {
  // The events go to the native window, so Qt itself finds the widget under the point.
  // windowHandle() is null until the native window exists, so this helper is for a window that has
  // one, with the button's tab in front.
  QWindow *window = button->window()->windowHandle();
  // The point lies 4 pixels right and 1 down from the picture's corner, just inside it. It is
  // mapped to the top-level window because the events are sent there and not to the button.
  const QPoint at = button->mapTo(button->window(), button->pictureRect().topLeft() + QPoint(4, 1));
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QTest::mouseRelease(window, Qt::LeftButton, {}, at);
}

// Holds what each test needs around a window. Members are built in this order and destroyed in
// reverse, and a window local to a test body goes before them all, so the store and the script
// outlast it. GoogleTest makes a new fixture for each test, so the count starts at 0.
class MainWindowTest : public ::testing::Test {
protected:
  TempRegistry store;
  dialogs::Script script;
  int ended = 0;

  // The function set here captures the fixture, so TearDown must take it away again before the
  // fixture is destroyed.
  void SetUp() override { MainWindow::setProgramEnder([this] { ++ended; }); }
  void TearDown() override { MainWindow::setProgramEnder(nullptr); }

  // Gives the Products in the order of the list, so comparisons with it check the order as well as
  // the names.
  QStringList listed(MainWindow &w) {
    QStringList out;
    for (int i = 0; i < w.ProductList->count(); ++i)
      out << w.ProductList->itemText(i);
    return out;
  }
  // Gives the texts of the rows in use, with " [x]" after a ticked one. isHidden() looks at the
  // row's own state, so a row still counts while its parent is not on screen. The texts are the
  // raw button texts, in which a shown ampersand is doubled.
  QStringList shownRows(MainWindow &w) {
    QStringList out;
    for (QCheckBox *c : w.Check)
      if (!c->isHidden())
        out << c->text() + (c->isChecked() ? QStringLiteral(" [x]") : QString());
    return out;
  }
};

TEST_F(MainWindowTest, NoProductsEndsTheProgram) {
  MainWindow w;
  EXPECT_FALSE(w.Load());
  EXPECT_EQ(ended, 1);
  // An ASSERT and not an EXPECT, because first() on an empty list must not be reached.
  ASSERT_EQ(script.shown().size(), 1);
  const dialogs::Shown box = script.shown().first();
  EXPECT_EQ(box.title, QStringLiteral("No Products Found!"));
  EXPECT_EQ(box.text, QStringLiteral("Tovu is unable to run without any installed Products.\r\n\r\n"
                                     "Please ensure that you have either installed a Product, or created a\r\n"
                                     "custom Product with the Administrative Toolkit before running the Tovu engine."));
  EXPECT_EQ(box.buttons, dialogs::Buttons::Ok);
}

// A damaged store is not an empty one: Tovu says the store in that folder is
// damaged, ends, and leaves the store's file as it was.
TEST_F(MainWindowTest, ADamagedStoreIsSaidAndLeftAsItIs) {
  for (const StoreDamage damage : kStoreDamages) {
    SCOPED_TRACE(describe(damage));
    // Each kind of damage gets a store of its own, which stands in for the fixture's during this
    // pass. The message is expected to name this folder.
    TempRegistry damaged;
    // Made after the temporary store so that the damage lands in that one. Its name hides the
    // fixture's member of the same name.
    const DamagedStore store(damage);
    // The script and the counter live for the whole loop. Without these resets the second pass
    // would find two boxes and two ends.
    dialogs::clearShown();
    ended = 0;
    MainWindow w;
    EXPECT_FALSE(w.Load());
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Settings Store Damaged"));
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        QStringLiteral("The settings store in %1 is damaged").arg(QDir::toNativeSeparators(damaged.path()))))
        << script.shown()[0].text.toStdString();
    // The connections are let go before the bytes are compared, so that a write made on closing
    // would be noticed too.
    reg::resetConnections();
    EXPECT_EQ(store.now(), store.bytes());
  }
}

// A good store on a disk with no room left is not a damaged one: Tovu says
// the disk is full, under a title that says so, ends, and the store keeps its
// bytes.
TEST_F(MainWindowTest, AStoreOnAFullDiskIsSaidToBeOnAFullDisk) {
  TempRegistry good;
  product(QStringLiteral("Products"), QStringLiteral("Kept"), QStringLiteral("K"), 1);
  // The Product just saved has to be settled in the file before its bytes are taken, or a later
  // write of the same data would look like a change made by Load.
  reg::resetConnections();
  QFile file(good.path() + QStringLiteral("/machine.db"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  {
    // The disk is full only inside this block. The window, declared later, is destroyed first, so
    // it lives wholly on the full disk, and the file is read again only once there is room.
    const FullDisk disk;
    dialogs::clearShown();
    ended = 0;
    MainWindow w;
    EXPECT_FALSE(w.Load());
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Settings Store Disk Full"));
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        QStringLiteral("The settings store in %1 cannot be used: the disk that holds it is full.")
            .arg(QDir::toNativeSeparators(good.path()))))
        << script.shown()[0].text.toStdString();
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST_F(MainWindowTest, StartUpListsInstalledThenToolkitAndLoadsTheFirst) {
  // "Second Installed" is saved first and has the later key, so the expected list shows that
  // Products keep the order in which they were stored, sorted neither by name nor by key.
  product(QStringLiteral("Products"), QStringLiteral("Second Installed"), QStringLiteral("B"), 2);
  product(QStringLiteral("Products"), QStringLiteral("First Installed"), QStringLiteral("A"), 3);
  product(QStringLiteral("Toolkit\\Products"), QStringLiteral("Made Here"), QStringLiteral("M"), 1);
  MainWindow w;
  ASSERT_TRUE(w.Load());
  EXPECT_EQ(listed(w), (QStringList{"Second Installed", "First Installed", "Made Here"}));
  EXPECT_EQ(w.ProductList->currentIndex(), 0);
  EXPECT_EQ(w.CurProduct, 0);
  EXPECT_EQ(w.CourseNameTxt->text(), QStringLiteral("Second Installed Title"));
  EXPECT_EQ(shownRows(w), (QStringList{"Topic 1", "Topic 2"}));
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("1/1"));
  EXPECT_TRUE(w.PageDownBtn->isDisabled());
  EXPECT_TRUE(w.PageUpBtn->isDisabled());
  // Tabs and pages count from 1, while Frame and TabBar count from 0: tab 1 shows Frame[0].
  EXPECT_EQ(w.CurrentTab, 1);
  EXPECT_EQ(w.CurrentView, 1);
  EXPECT_FALSE(w.ShowNext);
  EXPECT_TRUE(w.DoSelectAll);
  EXPECT_FALSE(w.DoingSelectAll);
  EXPECT_FALSE(w.TabBar[0]->isHidden());
  EXPECT_FALSE(w.Frame[0]->isHidden());
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(script.shown().isEmpty());

  // Choosing the Toolkit's Product loads it.
  w.ProductList->setCurrentIndex(2);
  // QComboBox sends no activated signal for an index set by code, so the test calls the handler
  // itself.
  w.ProductListClick();
  EXPECT_EQ(w.CurProduct, 2);
  EXPECT_EQ(w.CourseNameTxt->text(), QStringLiteral("Made Here Title"));
  EXPECT_EQ(shownRows(w), QStringList{QStringLiteral("Topic 1")});
}

TEST_F(MainWindowTest, StartUpCarriesEarlierSettingsOver) {
  // Two old layouts are carried over: one lists Products with Topics, the other Manuals with
  // Modules. The machine store is empty here, so everything listed later comes from the upgrade.
  oldSetting(QStringLiteral("Tovu"), QStringLiteral("Products"), QStringLiteral("Old Own"), QStringLiteral("OldOwn"));
  oldSetting(QStringLiteral("Tovu"), QStringLiteral("OldOwn\\Topics"), QStringLiteral("Own Topic"), QStringLiteral("/o.doc"));
  oldSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Old Manual"), QStringLiteral("Gen"));
  oldSetting(QStringLiteral("Gorvamet"), QStringLiteral("Gen\\Modules"), QStringLiteral("Module"), QStringLiteral("/m.doc"));

  // Queued before Load because the question is asked inside it.
  script.answer(dialogs::Answer::Yes);
  MainWindow w;
  ASSERT_TRUE(w.Load());
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown()[0].title, QStringLiteral("Upgrade Settings"));
  EXPECT_EQ(script.shown()[0].text, QStringLiteral("Tovu has detected settings a previous version. Do you wish to "
                                                   "upgrade these settings to work with Tovu?"));
  EXPECT_EQ(script.shown()[0].buttons, dialogs::Buttons::YesNo);
  EXPECT_EQ(listed(w), (QStringList{"Old Own", "Old Manual"}));
  EXPECT_EQ(shownRows(w), QStringList{QStringLiteral("Own Topic")});
  // The old lists are emptied once their Products are carried over, so the next start finds
  // nothing to ask about.
  EXPECT_TRUE(GetAllUserSettings(QStringLiteral("Tovu"), QStringLiteral("Products")).isEmpty());
  EXPECT_TRUE(GetAllUserSettings(QStringLiteral("Gorvamet"), QStringLiteral("Manuals")).isEmpty());
}

TEST_F(MainWindowTest, DecliningOrAProductLeftBehindKeepsTheOldSettings) {
  product(QStringLiteral("Products"), QStringLiteral("Current"), QStringLiteral("C"), 1);
  oldSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Old Manual"), QStringLiteral("Gen"));
  {
    // Declining leaves the old list untouched, and the next window therefore asks again.
    script.answer(dialogs::Answer::No);
    MainWindow w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("Current")});
  }
  // A Product with a text no settings file can hold stays whole in the old
  // store and is named in a message; the other one is carried over.
  oldSetting(QStringLiteral("Gorvamet"), QStringLiteral("Gen\\Modules"), QStringLiteral("Broken"), QStringLiteral("a\nb"));
  // This one can be carried over, which shows that one Product staying behind does not hold up the
  // others.
  oldSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Good Manual"), QStringLiteral("Good"));
  oldSetting(QStringLiteral("Gorvamet"), QStringLiteral("Good\\Modules"), QStringLiteral("Module"), QStringLiteral("/m.doc"));
  script.answer(dialogs::Answer::Yes);
  {
    MainWindow w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(listed(w), (QStringList{"Current", "Good Manual"}));
    ASSERT_FALSE(script.shown().isEmpty());
    // The report follows the question, so it is the last box. It has to name the old program, the
    // Product, its key and the reason, so that the user can find the value.
    const auto told = script.shown().last();
    EXPECT_EQ(told.title, QStringLiteral("Upgrade Settings"));
    EXPECT_EQ(told.buttons, dialogs::Buttons::Ok);
    EXPECT_TRUE(told.text.contains(QStringLiteral("(Gorvamet)")) &&
                told.text.contains(QStringLiteral("\"Old Manual\" (product key \"Gen\")")) &&
                told.text.contains(QStringLiteral("line break")))
        << told.text.toStdString();
  }
  // Both the list entry and the settings below it must remain, since a Product with only one of
  // them left would be incomplete.
  EXPECT_EQ(GetUserSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Old Manual"), QString()),
            QStringLiteral("Gen"));
  EXPECT_EQ(GetUserSetting(QStringLiteral("Gorvamet"), QStringLiteral("Gen\\Modules"), QStringLiteral("Broken"), QString()),
            QStringLiteral("a\nb"));
  // What stays behind does not bring the question back.
  const int shownBefore = script.shown().size();
  MainWindow w;
  ASSERT_TRUE(w.Load());
  EXPECT_EQ(script.shown().size(), shownBefore);
  int questions = 0;
  for (const auto &s : script.shown())
    questions += s.title == QStringLiteral("Upgrade Settings") && s.buttons == dialogs::Buttons::YesNo;
  // The script's record spans all three windows: one question was answered No, one Yes, and the
  // third window asked nothing.
  EXPECT_EQ(questions, 2);
}

TEST_F(MainWindowTest, TopicPagesAndSelectAll) {
  product(QStringLiteral("Products"), QStringLiteral("Big"), QStringLiteral("Big"), 19, QStringLiteral("Q&A "));
  product(QStringLiteral("Products"), QStringLiteral("Other"), QStringLiteral("O"), 2);
  MainWindow w;
  ASSERT_TRUE(w.Load());
  using MainWindowViewModule::TopicData;

  // A page has 18 rows, so 19 topics make two pages, the second with a single row.
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("1/2"));
  EXPECT_EQ(shownRows(w).size(), 18);
  EXPECT_EQ(w.Check[0]->text(), QStringLiteral("Q&&A 1")); // the ampersand shows as itself
  // Page Up leads to the higher page number and Page Down to the lower, so on page 1 of 2 it is
  // Page Down that is disabled.
  EXPECT_TRUE(w.PageDownBtn->isDisabled());
  EXPECT_FALSE(w.PageUpBtn->isDisabled());

  // Ticking every topic of page 1 of 2 leaves Select All alone.
  for (int i = 0; i < 18; ++i)
    w.Check[i]->click();
  // 18 of 19 topics are ticked. Select All follows the topics of every page, not just the rows in
  // view.
  EXPECT_FALSE(w.SelectAll->isChecked());
  w.NextTopicView();
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("2/2"));
  EXPECT_EQ(shownRows(w), QStringList{QStringLiteral("Q&&A 19")});
  EXPECT_FALSE(w.PageDownBtn->isDisabled());
  EXPECT_TRUE(w.PageUpBtn->isDisabled());
  // The last unticked topic ticks Select All; unticking one unticks it.
  w.Check[0]->click();
  // Check[0] is a row, not a topic: on page 2 it stands for topic 19, the one still unticked.
  EXPECT_TRUE(w.SelectAll->isChecked());
  w.Check[0]->click();
  EXPECT_FALSE(w.SelectAll->isChecked());
  // A ticked topic is stored as 1, so count(1) gives the ticks over all pages. The 18 made on page
  // 1 outlived the change of page.
  EXPECT_EQ(TopicData.ticked.count(1), 18);

  // Select All ticks topics on every page; paging shows them ticked.
  w.SelectAll->click();
  EXPECT_EQ(TopicData.ticked.count(1), 19);
  w.PreviousTopicView();
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("1/2"));
  // Row 17 on page 1 is topic 18. Its box was used for no topic on page 2, so its state must be
  // set afresh from the table when paging back.
  EXPECT_TRUE(w.Check[17]->isChecked());
  w.PreviousTopicView(); // stays on page 1
  EXPECT_EQ(w.CurrentView, 1);
  w.SelectAll->click();
  EXPECT_EQ(TopicData.ticked.count(1), 0);
  EXPECT_FALSE(w.Check[0]->isChecked());

  // Choosing the loaded Product again keeps ticks and page; another resets.
  w.Check[3]->click();
  w.NextTopicView();
  w.ProductList->setCurrentIndex(0);
  w.ProductListClick();
  EXPECT_EQ(w.CurrentView, 2);
  // The tick is on topic 4, out of view on page 2, so it is looked for in the table and not in the
  // rows.
  EXPECT_EQ(TopicData.ticked.count(1), 1);
  w.ProductList->setCurrentIndex(1);
  w.ProductListClick();
  EXPECT_EQ(w.CurrentView, 1);
  EXPECT_EQ(TopicData.ticked.count(1), 0);
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("1/1"));
}

TEST_F(MainWindowTest, ProductWithoutTopicsShowsNoRows) {
  // Loaded first so that five rows are showing. Choosing the empty Product then has to hide them,
  // not merely leave them alone.
  product(QStringLiteral("Products"), QStringLiteral("Full"), QStringLiteral("F"), 5);
  product(QStringLiteral("Products"), QStringLiteral("Empty"), QStringLiteral("E"), 0);
  MainWindow w;
  ASSERT_TRUE(w.Load());
  w.ProductList->setCurrentIndex(1);
  w.ProductListClick();
  EXPECT_TRUE(shownRows(w).isEmpty());
  EXPECT_EQ(w.PageNum->text(), QStringLiteral("0/0"));
  EXPECT_TRUE(w.PageDownBtn->isDisabled());
  EXPECT_TRUE(w.PageUpBtn->isDisabled());
  w.NextTopicView();
  w.NextTopicView();
  // With no pages the current page is 0, and paging forward must not move it to a page that does
  // not exist.
  EXPECT_EQ(w.CurrentView, 0);
  w.SelectAll->click(); // nothing to tick, nothing written past the table
  // Stricter than counting ticks: a table of unticked entries would also give a count of 0, but
  // here there may be no entries at all.
  EXPECT_TRUE(MainWindowViewModule::TopicData.ticked.isEmpty());
}

// Checks the strip's edges in twips. The band takes in y 60 to 340. Outside the band or between
// tabs, the highlight falls back to the active tab. These moves select nothing, so tab 1 stays
// active and a result of 1 can mean either tab 1 or no tab.
TEST(TabStrip, HitRulesOnTheEdges) {
  const struct {
    double x, y;
    int highlighted;
  } moves[] = {
      {100, 200, 1}, {1500, 200, 2}, {1410, 200, 1},              // a gap shows the active tab plainly
      {30, 200, 1},  {1395, 200, 1}, {1425, 200, 1}, {1426, 200, 2},
      {3000, 59, 1}, {3000, 60, 3},  {3000, 340, 3}, {3000, 341, 1},
      {5534, 200, 4}, {5535, 200, 1}, {4124.5, 200, 3},           // 4124.5 rounds to the even 4124
      {4125.5, 200, 1},                                            // and 4125.5 to 4126, in the gap
  };
  TabStrip s;
  for (const auto &m : moves) {
    s.HighlightTab(m.x, m.y);
    EXPECT_EQ(s.HighlightedTab, m.highlighted) << m.x << "," << m.y;
    // There is one picture for each pair of active and highlighted tab, four to a row: active 1
    // with highlighted 3 is picture 2, active 4 with highlighted 4 is picture 15.
    EXPECT_EQ(s.visiblePicture(), (s.ActiveTab - 1) * 4 + s.HighlightedTab - 1);
  }

  // The rows build on one another, as each starts from the tab the one before left active. The
  // result is the tab that was left, or 0 when nothing changed: going from 2 to 4 returns 2.
  const struct {
    double x, y;
    int active, returned;
  } clicks[] = {
      {2000, 10, 2, 1},   // above the band: x alone decides
      {2000, 200, 2, 0},  // the active tab again: nothing changes
      {1410, 200, 2, 0},  // a gap: stays
      {20, 200, 2, 0},    // left of every tab
      {5600, 200, 2, 0},  // right of every tab
      {5000, 400, 4, 2},
  };
  for (const auto &c : clicks) {
    // SelectTab takes no position of its own and goes by the last move. It cannot rely on the
    // highlight alone: at y = 10 nothing new is highlighted, yet tab 2 is chosen.
    s.HighlightTab(c.x, c.y);
    EXPECT_EQ(s.SelectTab(), c.returned) << c.x;
    EXPECT_EQ(s.ActiveTab, c.active) << c.x;
    EXPECT_EQ(s.HighlightedTab, s.ActiveTab);
  }
}

TEST_F(MainWindowTest, TabsLoadAndDropTheUserGuide) {
  QTemporaryDir docs;
  QFile guide(docs.filePath(QStringLiteral("UserGuide.rtf")));
  ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
  guide.write("{\\rtf1\\ansi {\\b Tovu} user guide\\par}");
  guide.close();
  product(QStringLiteral("Products"), QStringLiteral("P"), QStringLiteral("P"), 1);
  // Help documents are looked for in this folder, so it is stored before a tab asks for one.
  save(QStringLiteral("Registration"), QStringLiteral("Path"), docs.path());
  MainWindow w;
  ASSERT_TRUE(w.Load());

  // A move to x = 3000 followed by a select is a click on tab 3. The move must come first.
  w.HighlightTab(3000, 200);
  w.SelectTab();
  EXPECT_EQ(w.tabStrip().ActiveTab, 3);
  EXPECT_TRUE(w.Frame[0]->isHidden());
  EXPECT_FALSE(w.Frame[2]->isHidden());
  // Picture 10 is active 3 with highlighted 3: (3 - 1) * 4 + 3 - 1.
  EXPECT_FALSE(w.TabBar[10]->isHidden());
  // The words are split by a bold group in the file, so finding them joined shows that the text
  // was read as RTF and not shown raw.
  EXPECT_TRUE(w.RichTextBox1->toPlainText().contains(QStringLiteral("Tovu user guide")));

  // Leaving empties it; the About tab opens on the logo.
  w.HighlightTab(5000, 200);
  w.SelectTab();
  EXPECT_TRUE(w.RichTextBox1->toPlainText().isEmpty());
  EXPECT_FALSE(w.AboutPageTovuLogo->isHidden());
  EXPECT_TRUE(w.RichTextBox2->isHidden());

  // Support.rtf is missing: a clear text, and the tab stays usable.
  w.ShowSupportDocument();
  EXPECT_TRUE(w.AboutPageTovuLogo->isHidden());
  EXPECT_FALSE(w.RichTextBox2->isHidden());
  EXPECT_FALSE(w.RichTextBox2->toPlainText().isEmpty());
  // The waiting text must give way to the explanation even when loading fails.
  EXPECT_FALSE(w.RichTextBox2->toPlainText().contains(QStringLiteral("Please Wait")));
  w.ShowUserGuideDocument();
  EXPECT_TRUE(w.RichTextBox2->toPlainText().contains(QStringLiteral("Tovu user guide")));
}

TEST_F(MainWindowTest, HelpDocumentsNeedAFullFolder) {
  QString why;
  EXPECT_TRUE(MainWindow::helpDocumentPath(QStringLiteral("UserGuide.rtf"), &why).isEmpty());
  EXPECT_TRUE(why.contains(QStringLiteral("No documents folder"))) << why.toStdString();
  // A relative folder would depend on where the program was started, so it is refused with a
  // reason of its own. The setting is read anew at each call, which is why no window or reload is
  // needed.
  save(QStringLiteral("Registration"), QStringLiteral("Path"), QStringLiteral("docs"));
  EXPECT_TRUE(MainWindow::helpDocumentPath(QStringLiteral("UserGuide.rtf"), &why).isEmpty());
  EXPECT_TRUE(why.contains(QStringLiteral("not a full path")));
  save(QStringLiteral("Registration"), QStringLiteral("Path"), QStringLiteral("/opt/tovu/docs"));
  // The reason is optional, and the path is put together whether or not the document is there: the
  // test creates no such folder.
  EXPECT_EQ(MainWindow::helpDocumentPath(QStringLiteral("Support.rtf")), QStringLiteral("/opt/tovu/docs/Support.rtf"));
}

TEST_F(MainWindowTest, OutputDocumentChoice) {
  product(QStringLiteral("Products"), QStringLiteral("One"), QStringLiteral("One"), 1);
  product(QStringLiteral("Products"), QStringLiteral("Two"), QStringLiteral("Two"), 1);
  save(QStringLiteral("One\\Options"), QStringLiteral("DefaultOutputFile"), QStringLiteral("/out/one.doc"));
  save(QStringLiteral("Two\\Options"), QStringLiteral("DefaultOutputFile"), QStringLiteral("/out/two.doc"));
  MainWindow w;
  ASSERT_TRUE(w.Load());
  // Brings tab 2 to the front, which the later clicks on Browse need, as they go through the
  // window and not straight to the button.
  w.HighlightTab(2000, 200);
  w.SelectTab();
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/out/one.doc"));
  EXPECT_FALSE(w.OutputDocument->isEnabled());

  // Browse does nothing while "Save As Default" is chosen: no dialog, the
  // field stays.
  script.chooseFile(QStringLiteral("/mine/browsed.doc"));
  clickButton(w.BrowseBtn);
  // The queued name is still waiting, which proves that no file dialog was opened to take it.
  EXPECT_EQ(script.pendingFiles(), 1);
  EXPECT_TRUE(script.shown().isEmpty());
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/out/one.doc"));
  // With "Save As..." it takes the name chosen.
  w.Option2->click();
  EXPECT_TRUE(w.OutputDocument->isEnabled());
  clickButton(w.BrowseBtn);
  EXPECT_EQ(script.pendingFiles(), 0);
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/mine/browsed.doc"));
  w.OutputDocument->setText(QStringLiteral("/mine/typed.doc"));
  w.Option1->click();
  // Going back to the default shows the default path but keeps the typed one aside, and the next
  // click on Option2 brings it back.
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/out/one.doc"));
  w.Option2->click();
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/mine/typed.doc"));

  // Another Product replaces the typed path with its default.
  w.ProductList->setCurrentIndex(1);
  w.ProductListClick();
  // "Save As..." is still chosen here, and even so the path typed for the first Product must not
  // carry over to the second.
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/out/two.doc"));
  EXPECT_EQ(w.thisDefaultOutputDocument, QStringLiteral("/out/two.doc"));
}

TEST_F(MainWindowTest, BackupRestoreAndImport) {
  product(QStringLiteral("Products"), QStringLiteral("Kept"), QStringLiteral("K"), 2);
  QTemporaryDir dir;
  const QString backup = dir.filePath(QStringLiteral("all.gvs"));
  MainWindow w;
  ASSERT_TRUE(w.Load());

  // Cancel: nothing written at the name proposed, nothing said.
  script.cancelFile();
  w.BackupAllProducts();
  ASSERT_EQ(script.shown().size(), 1);
  const dialogs::Shown cancelled = script.shown().first();
  EXPECT_EQ(cancelled.kind, dialogs::Kind::SaveFile);
  EXPECT_EQ(cancelled.proposedName, QStringLiteral("export.gvs"));
  EXPECT_FALSE(cancelled.file.has_value());
  // The dialog proposed a name, so a cancel mistaken for acceptance would leave a file there.
  EXPECT_FALSE(QFileInfo::exists(QDir(cancelled.initialFolder).filePath(cancelled.proposedName)));

  script.chooseFile(backup);
  w.BackupAllProducts();
  EXPECT_TRUE(QFile::exists(backup));
  EXPECT_EQ(script.shown().last().text, QStringLiteral("Tovu Backup Successful"));
  EXPECT_EQ(script.shown().last().title, QStringLiteral("Tovu Backup"));

  // A folder that does not exist: an error naming the file, not success.
  script.chooseFile(dir.filePath(QStringLiteral("missing/x.gvs")));
  w.BackupAllProducts();
  EXPECT_TRUE(script.shown().last().text.contains(QStringLiteral("x.gvs")));
  EXPECT_NE(script.shown().last().text, QStringLiteral("Tovu Backup Successful"));

  // Import a file with one more Product: the list follows at once, the loaded
  // Product and its ticks stay.
  w.Check[1]->click();
  const QString one = dir.filePath(QStringLiteral("one.gvs"));
  QFile f(one);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The new Product is listed in the same file that holds its topics, so the window can load it
  // straight after the import.
  f.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"Imported\"=\"Imp\"\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Imp\\Topics]\r\n\"Only\"=\"/only.doc\"\r\n");
  f.close();
  script.chooseFile(one);
  w.ImportSingleProduct();
  EXPECT_EQ(listed(w), (QStringList{"Kept", "Imported"}));
  EXPECT_EQ(w.CurProduct, 0);
  EXPECT_TRUE(w.Check[1]->isChecked());
  w.ProductList->setCurrentIndex(1);
  w.ProductListClick();
  EXPECT_EQ(shownRows(w), QStringList{QStringLiteral("Only")});

  // A bad file: a clear message, nothing imported.
  const QString bad = dir.filePath(QStringLiteral("bad.gvs"));
  QFile b(bad);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"Broken\"=\"B\"\r\nnot a line\r\n");
  b.close();
  script.chooseFile(bad);
  w.RestoreFromBackup();
  EXPECT_EQ(script.shown().last().title, QStringLiteral("Restore Settings"));
  EXPECT_TRUE(script.shown().last().text.contains(QStringLiteral("bad.gvs")));
  EXPECT_TRUE(script.shown().last().text.contains(QStringLiteral("line 5")));
  EXPECT_EQ(listed(w), (QStringList{"Kept", "Imported"}));

  // Restore proposes the name chosen last, and brings back what the backup
  // holds.
  save(QStringLiteral("K\\Options"), QStringLiteral("DefaultCourseName"), QStringLiteral("Changed since"));
  script.chooseFile(backup);
  w.RestoreFromBackup();
  const dialogs::Shown restore = script.shown().last();
  // The last box is the file dialog itself, so a restore that succeeds shows no message after it.
  EXPECT_EQ(restore.kind, dialogs::Kind::OpenFile);
  // The name chosen last is remembered even though that file could not be restored.
  EXPECT_EQ(restore.proposedName, dir.filePath(QStringLiteral("bad.gvs")));
  EXPECT_EQ(GetMachineSetting(kApp, QStringLiteral("K\\Options"), QStringLiteral("DefaultCourseName"), QString()),
            QStringLiteral("Kept Title"));
  // "Imported" is not in the backup and stays: restoring writes back what the file holds and
  // removes nothing else.
  EXPECT_EQ(listed(w), (QStringList{"Kept", "Imported"}));
}

// Restore says that a file that is not UTF-8 was read as
// Windows-1252, naming the file and the line of its first byte that is not
// UTF-8, and the list shows what it brought.
TEST_F(MainWindowTest, RestoreSaysAFileWasReadAsWindows1252) {
  product(QStringLiteral("Products"), QStringLiteral("Kept"), QStringLiteral("K"), 1);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ansi.gvs"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"M\xfcller\"=\"MU\"\r\n");
  f.close();
  MainWindow w;
  ASSERT_TRUE(w.Load());
  script.chooseFile(file);
  w.RestoreFromBackup();
  const dialogs::Shown said = script.shown().last();
  EXPECT_EQ(said.kind, dialogs::Kind::Message);
  EXPECT_EQ(said.title, QStringLiteral("Restore Settings"));
  EXPECT_TRUE(said.text.contains(file + QStringLiteral(" is not UTF-8 text (the first byte that is not UTF-8 stands "
                                                       "in line 4); it was read as Windows-1252")))
      << said.text.toStdString();
  EXPECT_EQ(listed(w), (QStringList{QStringLiteral("Kept"), QStringLiteral("M\u00fcller")}));
}

// Names from the settings show as they are written: an "&" is shown, never
// taken as an access key, and markup stays text.
TEST_F(MainWindowTest, StoredNamesShowAsTheyStand) {
  product(QStringLiteral("Products"), QStringLiteral("R&D <b>"), QStringLiteral("P"), 1, QStringLiteral("Q&A "));
  save(QStringLiteral("P\\Options"), QStringLiteral("UserDefined1"), QStringLiteral("Q&A"));
  save(QStringLiteral("P\\Options"), QStringLiteral("UserDefined2"), QStringLiteral("<b>Terms</b> & more"));
  save(QStringLiteral("P\\Options"), QStringLiteral("CoverPage1Name"), QStringLiteral("A&B"));
  MainWindow w;
  ASSERT_TRUE(w.Load());
  EXPECT_EQ(w.UserDef[1]->text(), QStringLiteral("Q&A"));
  EXPECT_EQ(w.UserDef[2]->text(), QStringLiteral("<b>Terms</b> & more"));
  // In a Qt button an "&" in the text normally makes the next letter an access key, so an empty
  // shortcut shows that the name was taken literally. UserDef is used from index 1.
  for (int n = 1; n <= 10; ++n)
    EXPECT_TRUE(w.UserDef[n]->shortcut().isEmpty()) << n;
  EXPECT_TRUE(w.Check[0]->shortcut().isEmpty());
  EXPECT_EQ(w.ProductList->itemText(0), QStringLiteral("R&D <b>"));
  EXPECT_EQ(w.CoverPageList->itemText(0), QStringLiteral("A&B"));
}

// A long output path shows from its beginning, wherever it was set from.
TEST_F(MainWindowTest, OutputPathShowsFromItsBeginning) {
  const QString deep = QStringLiteral("/home/someone/Documents/a/rather/deep/folder/of/manuals/for/the/customer/");
  product(QStringLiteral("Products"), QStringLiteral("One"), QStringLiteral("One"), 1);
  save(QStringLiteral("One\\Options"), QStringLiteral("DefaultOutputFile"), deep + QStringLiteral("one.doc"));
  MainWindow w;
  ASSERT_TRUE(w.Load());
  w.HighlightTab(2000, 200);
  w.SelectTab();
  // QLineEdit puts the cursor at the end when its text is set and scrolls to it, which would show
  // only the tail of a long path. The cursor therefore has to be put back to 0 after each way of
  // setting the text.
  EXPECT_EQ(w.OutputDocument->cursorPosition(), 0);
  w.Option2->click();
  script.chooseFile(deep + QStringLiteral("browsed.doc"));
  clickButton(w.BrowseBtn);
  EXPECT_EQ(w.OutputDocument->text(), deep + QStringLiteral("browsed.doc"));
  EXPECT_EQ(w.OutputDocument->cursorPosition(), 0);
  w.Option1->click();
  EXPECT_EQ(w.OutputDocument->cursorPosition(), 0);
  w.Option2->click();
  EXPECT_EQ(w.OutputDocument->text(), deep + QStringLiteral("browsed.doc"));
  EXPECT_EQ(w.OutputDocument->cursorPosition(), 0);
}

// The About tab's viewer takes its place (120, 360, 9015 x 2655 twips) and
// stands clear of the tab's heading.
TEST_F(MainWindowTest, AboutViewerKeepsItsPlaceBelowTheHeading) {
  MainWindow w;
  QLabel *heading = w.findChild<QLabel *>(QStringLiteral("Label24"));
  ASSERT_NE(heading, nullptr);
  // At 15 twips to a pixel, 120, 360, 9015 and 2655 become 8, 24, 601 and 177. Load is not called,
  // as the place is set when the window is built.
  EXPECT_EQ(w.RichTextBox2->geometry(), QRect(8, 24, 601, 177));
  // bottom() is the heading's last row of pixels. With the viewer's top at 24 it may be 22 at
  // most, which leaves row 23 free between them.
  EXPECT_LT(heading->geometry().bottom(), w.RichTextBox2->geometry().top() - 1);
}

TEST_F(MainWindowTest, ClosingEndsTheProgramOnlyOutsideABuild) {
  product(QStringLiteral("Products"), QStringLiteral("P"), QStringLiteral("P"), 1);
  MainWindow w;
  ASSERT_TRUE(w.Load());
  // While ShowNext is set, closing the window must not end the program. The same window is then
  // closed again with it cleared, so the flag alone makes the difference. Qt sends the close event
  // even to a window that is no longer visible.
  w.ShowNext = true;
  w.close();
  EXPECT_EQ(ended, 0);
  w.ShowNext = false;
  w.close();
  EXPECT_EQ(ended, 1);
}

} // namespace
