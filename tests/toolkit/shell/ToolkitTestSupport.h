#pragma once
// What the Toolkit's window tests share: a fresh store, every window hidden
// and every edit flag False before each test, and the windows shown now.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

#include "platform/dialogs/Dialogs.h"
#include "settings/Settings.h"
#include "tests/support/TempRegistry.h"
#include "toolkit/shell/ToolkitState.h"

class ToolkitWindows : public ::testing::Test {
protected:
  void SetUp() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      w->hide();
    for (int g = 0; g < toolkit::kGroupCount; ++g)
      toolkit::state().setEdit(toolkit::Group(g), false);
  }

  static std::vector<QWidget *> shownWindows() {
    std::vector<QWidget *> v;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible())
        v.push_back(w);
    return v;
  }
  static void save(const QString &section, const QString &name, const QString &data) {
    SaveMachineSetting(QStringLiteral("Tovu"), section, name, data);
  }

  TempRegistry store;
  dialogs::Script script;
};
