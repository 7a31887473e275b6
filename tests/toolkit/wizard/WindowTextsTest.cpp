// Every caption of every Toolkit window shows whole in the platform's font:
// no label, check box or option button cuts its text off, and a wrapping
// label is tall enough for all of its lines.
#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/TempRegistry.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/shell/Delete1.h"
#include "toolkit/shell/Delete2.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create12.h"
#include "toolkit/wizard/Create13.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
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

// The captions of `window` that do not fit their places, one line each.
std::string cutOff(const QWidget &window) {
  QStringList out;
  const auto note = [&](const QWidget *w, const QString &text) {
    out << QStringLiteral("%1.%2 \"%3\"").arg(window.objectName(), w->objectName(), text);
  };
  for (const QLabel *l : window.findChildren<QLabel *>()) {
    if (l->text().isEmpty() || !l->isVisibleTo(&window))
      continue;
    if (l->wordWrap() ? l->heightForWidth(l->width()) > l->height() : l->sizeHint().width() > l->width())
      note(l, l->text());
  }
  for (const QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
    if (!b->text().isEmpty() && b->isVisibleTo(&window) && b->sizeHint().width() > b->width())
      note(b, b->text());
  }
  return out.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(WindowTexts, EveryToolkitWindowShowsItsCaptionsWhole) {
  TempRegistry store;
  const QList<QWidget *> windows{
      &ToolkitMain::instance(), &Create1::instance(),  &Create2::instance(),  &Create3::instance(),
      &Create4::instance(),     &Create5::instance(),  &Create6::instance(),  &Create7::instance(),
      &Create8::instance(),     &Create9::instance(),  &Create10::instance(), &Create11::instance(),
      &Create12::instance(),    &Create13::instance(), &Create14::instance(), &Create15::instance(),
      &Create16::instance(),    &Create17::instance(), &Create19::instance(), &Create20::instance(),
      &Edit1::instance(),       &Edit2::instance(),    &Delete1::instance(),  &Delete2::instance()};
  for (const QWidget *w : windows)
    EXPECT_EQ(cutOff(*w), "");

  // The last page's description differs by mode.
  Create18 &finish = Create18::instance();
  for (const bool edit : {false, true}) {
    finish.setEdit(edit);
    finish.init();
    EXPECT_EQ(cutOff(finish), "") << (edit ? "edit mode" : "create mode");
  }
  finish.setEdit(false);
}
