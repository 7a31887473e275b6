/*
 * Clicks through the Edit2 menu and checks which window shows afterwards and which group is marked
 * as being edited. Opening a group hides the menu, shows the group's page and sets its flag in
 * toolkit::state(); the page's ExitBtn clears the flag and brings the menu back. The pages and the
 * state are shared by all steps of a test, so each loop pass has to end where the next one can
 * start.
 */
#include "toolkit/shell/Edit2.h"

#include <QFrame>
#include <QTest>

#include "common/ImageButton.h"
#include "tests/support/Mouse.h"
#include "tests/support/ToolkitWindows.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/Create18.h"
#include "toolkit/wizard/Create19.h"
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

using toolkit::Group;

class Edit2Test : public ToolkitWindows {
protected:
  void SetUp() override {
    ToolkitWindows::SetUp();
    WizardPage::enter(&menu);
    // Mouse events need a window that is really on screen. A fatal failure in SetUp keeps the test
    // body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  }
  Edit2 &menu = Edit2::instance();
};

TEST_F(Edit2Test, EachButtonOpensItsGroupInEditModeAndExitComesBack) {
  const struct {
    // Pointers to members let one loop reach each button of the menu through the fixture's
    // reference.
    ImageButton *Edit2::*button;
    const char *caption;
    WizardPage *page;
    Group group;
  } groups[] = {
      {&Edit2::ProductSettingsBtn, "Product Settings", &Create2::instance(), Group::ProductSettings},
      {&Edit2::CoverPagesBtn, "Cover Pages", &Create3::instance(), Group::CoverPages},
      {&Edit2::ContentSummaryBtn, "Content Summary", &Create5::instance(), Group::ContentSummary},
      {&Edit2::TableOfContentsBtn, "Table of Contents", &Create6::instance(), Group::TableOfContents},
      {&Edit2::ConclusionBtn, "Conclusion", &Create7::instance(), Group::Conclusion},
      {&Edit2::TopicOrderBtn, "Topic Order", &Create20::instance(), Group::TopicOrder},
      {&Edit2::TopicsBtn, "Topics", &Create8::instance(), Group::Topics},
      {&Edit2::DependenciesBtn, "Dependencies", &Create9::instance(), Group::Dependencies},
      {&Edit2::UserDefinedFieldsBtn, "User Defined Fields", &Create10::instance(), Group::UserDefinedFields},
      {&Edit2::SmartFieldsBtn, "SmartFields", &Create19::instance(), Group::SmartFields},
      {&Edit2::MiscellaneousSettingsBtn, "Document Control", &Create17::instance(), Group::DocumentControl},
      {&Edit2::ExportSettingsBtn, "Export Settings", &Create18::instance(), Group::ExportSettings},
  };
  for (const auto &g : groups) {
    SCOPED_TRACE(g.caption);
    ImageButton *button = menu.*g.button;
    EXPECT_EQ(button->caption(), g.caption);
    // The right button opens a group too; the next test opens two of them with the helper's
    // default button.
    Mouse::click(button, Qt::RightButton);
    // Comparing the whole list also proves that the menu is hidden while the page shows.
    EXPECT_EQ(shownWindows(), QList<QWidget *>{g.page});
    EXPECT_TRUE(toolkit::state().edit(g.group));
    EXPECT_TRUE(g.page->edit());
    Mouse::click(g.page->ExitBtn);
    EXPECT_FALSE(toolkit::state().edit(g.group));
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&menu});
    EXPECT_EQ(button->topPicture(), 1) << "the opening button hovers until the mouse moves";
    // Coming back does not reset the button's picture by itself; it takes a mouse move onto
    // another part of the menu.
    Mouse::move(menu.Frame2, QPoint(5, 5));
    EXPECT_EQ(button->topPicture(), 0);
  }
  EXPECT_EQ(Create2::instance().NextBtn->caption(), "Finish");
}

TEST_F(Edit2Test, LaterPagesOfAGroupReturnWithTheGroupsFlagCleared) {
  for (auto [open, later, group] : {std::tuple{&Edit2::CoverPagesBtn, static_cast<WizardPage *>(&Create4::instance()),
                                               Group::CoverPages},
                                    std::tuple{&Edit2::UserDefinedFieldsBtn,
                                               static_cast<WizardPage *>(&Create16::instance()),
                                               Group::UserDefinedFields}}) {
    Mouse::click(menu.*open);
    // The flag set by this click belongs to the group, not to its first page. That page is hidden
    // and the later one entered directly, without Next, and it still has to find itself in edit
    // mode.
    shownWindows().front()->hide();
    WizardPage::enter(later);
    EXPECT_TRUE(later->edit());
    Mouse::click(later->ExitBtn);
    EXPECT_FALSE(toolkit::state().edit(group));
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&menu});
  }
}

TEST_F(Edit2Test, BackReturnsToTheChoiceFinishAndExitToTheMainMenu) {
  save(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
  // Fills the choice page from the list just saved, since Back only returns to that page.
  Edit1::instance().initEdit1();
  Mouse::click(menu.BackBtn);
  EXPECT_EQ(shownWindows(), QList<QWidget *>{&Edit1::instance()});
  for (ImageButton *Edit2::*b : {&Edit2::NextBtn, &Edit2::ExitBtn}) {
    // In the first pass this closes the choice page that Back has opened, so that only the menu
    // shows before the click.
    Edit1::instance().leave();
    WizardPage::enter(&menu);
    Mouse::click(menu.*b);
    EXPECT_EQ(shownWindows(), QList<QWidget *>{&ToolkitMain::instance()});
    ToolkitMain::instance().hide();
  }
  EXPECT_EQ(menu.NextBtn->caption(), "Finish");
}

} // namespace
