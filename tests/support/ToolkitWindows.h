#pragma once
// The base of the Toolkit's window tests: a fresh store, scripted dialogs, and
// the Toolkit as it starts before each test (every window hidden, every edit
// flag False); which top-level windows show now.
#include <QApplication>
#include <QList>
#include <QWidget>
#include <gtest/gtest.h>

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

  static QList<QWidget *> shownWindows() {
    QList<QWidget *> v;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible())
        v << w;
    return v;
  }
  // The one window shown, or nullptr when there is not exactly one.
  static QWidget *shownWindow() {
    const QList<QWidget *> shown = shownWindows();
    return shown.size() == 1 ? shown.front() : nullptr;
  }
  static void save(const QString &section, const QString &name, const QString &data) {
    SaveMachineSetting(QStringLiteral("Tovu"), section, name, data);
  }

  TempRegistry store;
  dialogs::Script script;
};
