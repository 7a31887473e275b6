#pragma once
// Helpers of the page tests: a fresh store, every window hidden, every edit
// flag down and scripted dialogs; and which top-level window shows.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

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
    QWidget *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible()) {
        if (shown)
          return nullptr;
        shown = w;
      }
    return shown;
  }

  // Opens a page as Edit2's opener does: the group's flag, then the page
  // shown, then its init.
  static void openForEdit(WizardPage &page, const QString &productRegKey) {
    toolkit::state().ProductRegKey = productRegKey;
    page.setEdit(true);
    WizardPage::enter(&page);
    page.init();
  }

  // Enters a page as a create-mode Next does.
  static void enterByNext(WizardPage &page) {
    WizardPage::enter(&page);
    page.init();
  }

  dialogs::Script script;
};
