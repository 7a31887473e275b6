/*
 * Drives the navigation that wizard pages share, first through two linked fake pages and then
 * through real ones. Clicks on Back, Next and Exit move between pages, and the checks look at
 * which top-level windows are visible, how often init and saveGroup ran, and what the edit flags
 * in toolkit::state() hold. Those flags and the real pages are shared by the whole process, so
 * each test relies on SetUp to hide every window and clear every flag before it starts.
 */
#include "toolkit/shell/WizardPage.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "tests/support/Mouse.h"
#include "tests/support/ToolkitWindows.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create4.h"

namespace {

using toolkit::Group;

// Two pages of one group, as the cover-page group is built: the first holds
// the flag, the second ends the group.
class FakePage : public WizardPage {
public:
  FakePage(const QString &name, Role role) : WizardPage(name, QStringLiteral("Fake"), role) {}
  // showMode runs on each init, so the heading and the Next caption follow the edit flag as it
  // stands at that moment.
  void init() override {
    ++inits;
    showMode();
  }
  int inits = 0, saves = 0;
  bool checksPass = true;
  WizardPage *next = nullptr, *previous = nullptr;

protected:
  WizardPage *nextPage() override { return next; }
  WizardPage *previousPage() override { return previous; }
  bool checkNext() override { return checksPass; }
  // Counts the calls and reports success, so Finish can go on to the edit menu.
  bool saveGroup() override {
    ++saves;
    return true;
  }
};

class WizardPageTest : public ToolkitWindows {
protected:
  // The base SetUp must come first: it hides windows left by other tests, which shownWindows would
  // otherwise report.
  void SetUp() override {
    ToolkitWindows::SetUp();
    first.next = &second;
    second.previous = &first;
    // Load both pages (their first showing runs their init), then start on the first.
    for (FakePage *p : {&first, &second}) {
      p->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(p));
      p->leave();
      // Drops the init that the first showing caused, so the tests count only the inits that
      // navigation causes.
      p->inits = 0;
    }
    WizardPage::enter(&first);
  }

  bool flag() const { return toolkit::state().edit(Group::CoverPages); }
  // The flag must be set before init, because init is what brings it into the page's texts.
  void openInEditMode() {
    toolkit::state().setEdit(Group::CoverPages, true);
    first.init();
  }
  // The two booleans mark the page that opens the group and the page that ends it. Both pages name
  // the same group and so share one flag.
  FakePage first{QStringLiteral("FakeFirst"), {Group::CoverPages, true, false}};
  FakePage second{QStringLiteral("FakeSecond"), {Group::CoverPages, false, true}};
};

// An init on Back would refill the page and lose what was entered there, so the first page's count
// has to stay 0.
TEST_F(WizardPageTest, NextRunsTheNextPagesInitAndBackRunsNone) {
  Mouse::click(first.NextBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&second});
  EXPECT_EQ(second.inits, 1);
  Mouse::click(second.BackBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&first});
  EXPECT_EQ(first.inits, 0);
  EXPECT_EQ(second.saves, 0);
}

TEST_F(WizardPageTest, AnyMouseButtonRunsTheActionAndAFailingCheckStays) {
  Mouse::click(first.NextBtn, Qt::RightButton);
  EXPECT_TRUE(second.isVisible());
  Mouse::click(second.BackBtn, Qt::MiddleButton);
  first.checksPass = false;
  Mouse::click(first.NextBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&first});
  // The one init comes from the right-button Next; neither Back nor the refused Next adds another.
  EXPECT_EQ(second.inits, 1);
}

TEST_F(WizardPageTest, EveryReturnToTheEditMenuClearsTheGroupsFlag) {
  struct Path {
    const char *what;
    bool toSecond;
    ImageButton *FakePage::*button;
    int saves;
  };
  const Path paths[] = {
      {"Back on the first page", false, &FakePage::BackBtn, 0},
      {"Exit on the first page", false, &FakePage::ExitBtn, 0},
      {"Exit on the second page", true, &FakePage::ExitBtn, 0},
      {"Finish on the second page", true, &FakePage::NextBtn, 1},
  };
  for (const Path &p : paths) {
    SCOPED_TRACE(p.what);
    // The fixture lives through all the rows, so without this the count would carry over from one
    // row to the next.
    second.saves = 0;
    openInEditMode();
    FakePage *page = &first;
    if (p.toSecond) {
      Mouse::click(first.NextBtn);
      page = &second;
      EXPECT_TRUE(flag()) << "the group stays in edit mode inside it";
    }
    Mouse::click(page->*p.button);
    EXPECT_FALSE(flag());
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
    EXPECT_EQ(second.saves, p.saves);
    // Puts the windows back as SetUp left them; openInEditMode then sets the flag again for the
    // next row.
    Edit2::instance().leave();
    WizardPage::enter(&first);
  }
}

// Exit goes by the flag of the page's own group: Topics is in edit mode, CoverPages is not, so the
// main menu opens instead of the edit menu.
TEST_F(WizardPageTest, ExitInCreateModeReturnsToTheMainMenuAndChangesNoFlag) {
  toolkit::state().setEdit(Group::Topics, true); // another group's flag
  Mouse::click(first.NextBtn);
  Mouse::click(second.ExitBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&ToolkitMain::instance()});
  EXPECT_TRUE(toolkit::state().edit(Group::Topics));
  EXPECT_FALSE(flag());
}

TEST_F(WizardPageTest, TitleAndNextCaptionFollowTheMode) {
  openInEditMode();
  Mouse::click(first.NextBtn);
  EXPECT_EQ(first.Label1->text(), "Edit A Product");
  EXPECT_EQ(first.NextBtn->caption(), "Next >") << "the first page does not end the group";
  EXPECT_EQ(second.Label1->text(), "Edit A Product");
  EXPECT_EQ(second.NextBtn->caption(), "Finish");
  // Finish clears the flag, so the inits that follow show the create wording, and even the page
  // that ends the group then reads "Next >".
  Mouse::click(second.NextBtn);
  first.init();
  second.init();
  EXPECT_EQ(second.Label1->text(), "Create A Product Wizard");
  EXPECT_EQ(second.NextBtn->caption(), "Next >");
}

// Picture 1 is the hover state and 0 the normal one. Hovering a second button resets the first, so
// two are never lit together.
TEST_F(WizardPageTest, OnlyOneButtonHoversAndMovesOverTheFrameResetThem) {
  Mouse::hover(first.BackBtn);
  EXPECT_EQ(first.BackBtn->topPicture(), 1);
  Mouse::hover(first.NextBtn);
  EXPECT_EQ(first.BackBtn->topPicture(), 0);
  EXPECT_EQ(first.NextBtn->topPicture(), 1);
  Mouse::move(first.Frame1, QPoint(10, 10));
  EXPECT_EQ(first.NextBtn->topPicture(), 1) << "the title band resets nothing";
  Mouse::move(first.Frame2, QPoint(400, 100));
  EXPECT_EQ(first.NextBtn->topPicture(), 0);
}

TEST_F(WizardPageTest, ClosingByTheTitleBarDoesWhatExitDoes) {
  openInEditMode();
  first.close();
  EXPECT_FALSE(flag());
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit2::instance()});
}

TEST_F(WizardPageTest, WelcomePageLeadsToProductSetupAndBackToTheMenu) {
  // The fake page has to go first, or it would be counted among the shown windows below.
  first.leave();
  WizardPage::enter(&Create1::instance());
  Mouse::click(Create1::instance().NextBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Create2::instance()});
  EXPECT_EQ(Create2::instance().Label1->text(), "Create A Product Wizard");
  Create2::instance().leave();
  WizardPage::enter(&Create1::instance());
  Mouse::click(Create1::instance().BackBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&ToolkitMain::instance()});
}

// edit and setEdit on a later page work on the group's shared flag, not on a copy held by the
// page.
TEST_F(WizardPageTest, LaterPagesOfAGroupReadTheFirstPagesFlag) {
  toolkit::state().setEdit(Group::CoverPages, true);
  EXPECT_TRUE(Create4::instance().edit());
  Create4::instance().setEdit(false);
  EXPECT_FALSE(toolkit::state().edit(Group::CoverPages));
  EXPECT_EQ(Create4::instance().windowTitle(), "Tovu 3.0 Administrative Toolkit");
}

} // namespace
