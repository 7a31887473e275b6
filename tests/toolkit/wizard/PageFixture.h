#pragma once
// Helpers of the page tests: a fresh store, every window hidden, every edit
// flag down and scripted dialogs; which top-level windows show; the edited
// Product as Edit1 records it; typing and pressing as a person would.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/toolkit/wizard/WizardFixture.h"
#include "toolkit/shell/ToolkitState.h"
#include "toolkit/shell/WizardPage.h"

class PageTest : public WizardTest {
protected:
  void SetUp() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      w->hide();
    for (int g = 0; g < toolkit::kGroupCount; ++g)
      toolkit::state().setEdit(toolkit::Group(g), false);
  }

  // The one window shown, or nullptr when there is not exactly one.
  static QWidget *shownWindow() {
    const QList<QWidget *> shown = shownWindows();
    return shown.size() == 1 ? shown.front() : nullptr;
  }
  static QList<QWidget *> shownWindows() {
    QList<QWidget *> v;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible())
        v << w;
    return v;
  }

  // The edited Product as Edit1's Next records it.
  static void chooseProduct(const QString &name, const QString &key, bool isDeveloper) {
    toolkit::ToolkitState &s = toolkit::state();
    s.ProductName = name;
    s.ProductKey = key;
    s.isDeveloper = isDeveloper;
    s.ProductRegKey = isDeveloper ? QStringLiteral("Toolkit\\") + key : key;
  }

  // Opens a page as Edit2's opener does: the group's flag, then the page
  // shown, then its init.
  static void openForEdit(WizardPage &page) {
    for (QWidget *w : shownWindows())
      w->hide(); // the edit menu hides itself
    page.setEdit(true);
    WizardPage::enter(&page);
    page.init();
  }
  static void openForEdit(WizardPage &page, const QString &productRegKey) {
    toolkit::state().ProductRegKey = productRegKey;
    openForEdit(page);
  }

  // Enters a page as a create-mode Next does.
  static void enterByNext(WizardPage &page) {
    WizardPage::enter(&page);
    page.init();
  }

  // Typing into a box, so that its edit handling runs.
  static void type(QLineEdit *box, const QString &text) { QTest::keyClicks(box, text); }
  static void press(ImageButton *button) { emit button->activated(); }

  dialogs::Script script;
};
