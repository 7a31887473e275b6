#include "toolkit/shell/ToolkitMain.h"

#include <QComboBox>
#include <QFrame>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include "common/ImageButton.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/DamagedStore.h"
#include "tests/support/Mouse.h"
#include "tests/support/ToolkitWindows.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/shell/Delete1.h"
#include "toolkit/shell/Edit1.h"

namespace {

class ToolkitMainTest : public ToolkitWindows {
protected:
  void SetUp() override {
    ToolkitWindows::SetUp();
    WizardPage::enter(&menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  }
  ToolkitMain &menu = ToolkitMain::instance();

  // Create, Edit and Delete each refuse at once with one message of this
  // title that says `says`, and the menu stays.
  void expectEveryTaskRefused(const QString &title, const QString &says) {
    for (PictureButton *ToolkitMain::*task : {&ToolkitMain::CreateImg, &ToolkitMain::EditImg, &ToolkitMain::DeleteImg}) {
      dialogs::clearShown();
      Mouse::press(menu.*task, QPoint(5, 5));
      Mouse::release(menu.*task, QPoint(5, 5));
      ASSERT_EQ(script.shown().size(), 1);
      EXPECT_EQ(script.shown()[0].title, title);
      EXPECT_TRUE(script.shown()[0].text.contains(says)) << script.shown()[0].text.toStdString();
      EXPECT_EQ(shownWindows(), QList<QWidget *>{&menu});
    }
  }
};

TEST_F(ToolkitMainTest, ATaskRunsOnlyOnAReleaseStrictlyInsideItsPicture) {
  save(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
  PictureButton *edit = menu.EditImg;
  const int w = edit->width(), h = edit->height(); // 465 x 555 twips
  const struct {
    QPoint release;
    Qt::MouseButton button;
    bool acts;
  } cases[] = {
      {{0, h / 2}, Qt::LeftButton, false},      {{w, h / 2}, Qt::LeftButton, false},
      {{w / 2, 0}, Qt::LeftButton, false},      {{w / 2, h}, Qt::LeftButton, false},
      {{w + 40, h + 40}, Qt::LeftButton, false}, {{1, 1}, Qt::LeftButton, true},
      {{w - 1, h - 1}, Qt::RightButton, true},  {{w / 2, h / 2}, Qt::MiddleButton, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.release.x() << "," << c.release.y() << " button " << c.button);
    Mouse::press(edit, QPoint(w / 2, h / 2), c.button);
    EXPECT_TRUE(edit->isPressed());
    Mouse::release(edit, c.release, c.button);
    EXPECT_FALSE(edit->isPressed());
    EXPECT_EQ(Edit1::instance().isVisible(), c.acts);
    EXPECT_EQ(menu.isVisible(), !c.acts);
    EXPECT_TRUE(script.shown().isEmpty());
    Edit1::instance().leave();
    WizardPage::enter(&menu);
  }
}

TEST_F(ToolkitMainTest, EditAndDeleteWithoutProductsSayNoProductsAndStay) {
  const struct {
    PictureButton *ToolkitMain::*task;
    QWidget *page;
    const char *option;
  } tasks[] = {{&ToolkitMain::EditImg, &Edit1::instance(), "Edit"},
               {&ToolkitMain::DeleteImg, &Delete1::instance(), "Delete"}};
  for (const auto &t : tasks) {
    SCOPED_TRACE(t.option);
    dialogs::clearShown();
    Mouse::press(menu.*t.task, QPoint(5, 5));
    Mouse::release(menu.*t.task, QPoint(5, 5));
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "No Products Detected!");
    EXPECT_EQ(script.shown()[0].text,
              QStringLiteral("Tovu Administrative Toolkit has been unable to detect any installed Products.\r\n\r\n"
                             "Please create a Product with the Administrative Toolkit before you use the %1 option.")
                  .arg(QLatin1String(t.option)));
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&menu});
    EXPECT_FALSE((menu.*t.task)->isPressed());
    EXPECT_EQ(t.page->findChild<QComboBox *>(QStringLiteral("ProductList"))->count(), 0);
  }
  // Create needs no Product.
  Mouse::press(menu.CreateImg, QPoint(5, 5));
  Mouse::release(menu.CreateImg, QPoint(5, 5));
  EXPECT_EQ(script.shown().size(), 1) << "Create shows no message";
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Create1::instance()});
}

// Create, Edit and Delete on a damaged store: the store in that folder is
// said to be damaged, the menu stays, and the store's file is left as it was.
TEST_F(ToolkitMainTest, ADamagedStoreIsSaidAndTheMenuStays) {
  for (const StoreDamage damage : kStoreDamages) {
    SCOPED_TRACE(describe(damage));
    TempRegistry damaged;
    const DamagedStore store(damage);
    expectEveryTaskRefused(QStringLiteral("Settings Store Damaged"), QStringLiteral("is damaged"));
    reg::resetConnections();
    EXPECT_EQ(store.now(), store.bytes());
  }
}

// A store this user may read but not write, and one behind a folder this
// user may not enter: Create, Edit and Delete each refuse at once, before
// any page opens, saying what keeps the store from this user (not at the
// first save, after the administrator's work, and never as damage); the
// menu stays and the store is left as it was.
TEST_F(ToolkitMainTest, AStoreThisUserCannotWriteOrReachIsSaidBeforeAnyPageOpens) {
  if (rerunAsOrdinaryUser())
    return;
  const auto setMode = [](const QString &path, int mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  };
  const struct {
    const char *what;
    QString path; // made `mode` for the case, 0755 afterwards
    int mode;
    const char *says;
  } cases[] = {
      {"a read-only store file", store.path() + QStringLiteral("/machine.db"), 0444, "cannot be written by this user"},
      {"a folder on the way this user may not enter", store.path() + QStringLiteral("/gate"), 0,
       "cannot be reached by this user"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const bool gate = c.path.endsWith(QStringLiteral("/gate"));
    const QString folder = gate ? c.path + QStringLiteral("/registry") : store.path();
    qputenv("TOVU_REGISTRY", QFile::encodeName(folder));
    reg::resetConnections();
    save(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
    save(QStringLiteral("DEMO"), QStringLiteral("CreationDate"), QStringLiteral("today"));
    reg::resetConnections();
    setMode(c.path, c.mode);
    expectEveryTaskRefused(QStringLiteral("Settings Store Not Accessible"), QLatin1String(c.says));
    setMode(c.path, gate ? 0755 : 0644);
    reg::resetConnections();
    EXPECT_EQ(GetMachineSetting(QStringLiteral("Tovu"), QStringLiteral("DEMO"), QStringLiteral("CreationDate"), QString()),
              QStringLiteral("today"));
  }
  qputenv("TOVU_REGISTRY", QFile::encodeName(store.path()));
  reg::resetConnections();
}

TEST_F(ToolkitMainTest, ExitHoversWithoutResetAndEndsTheProgram) {
  Mouse::hover(menu.ExitBtn);
  EXPECT_EQ(menu.ExitBtn->topPicture(), 1);
  Mouse::move(menu.Frame2, QPoint(20, 20));
  EXPECT_EQ(menu.ExitBtn->topPicture(), 0);
  // A press on Exit and a release far off still exits.
  Mouse::press(menu.ExitBtn, menu.ExitBtn->pictureRect().topLeft() + QPoint(3, 1));
  Mouse::release(menu.ExitBtn, QPoint(-300, -200));
  EXPECT_TRUE(shownWindows().empty());
}

TEST_F(ToolkitMainTest, ClosingTheMenuEndsTheProgram) {
  WizardPage::enter(&Create1::instance());
  menu.close();
  EXPECT_TRUE(shownWindows().empty());
}

} // namespace
