#pragma once
// Helpers of the page tests, over the Toolkit's window fixture: the edited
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
#include "tests/support/ToolkitWindows.h"
#include "tests/toolkit/wizard/WizardFixture.h"
#include "toolkit/shell/ToolkitState.h"
#include "toolkit/shell/WizardPage.h"

class PageTest : public ToolkitWindows {
protected:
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
};
