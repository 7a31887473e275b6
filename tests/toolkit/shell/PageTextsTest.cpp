// Every caption of the Toolkit's windows shows whole in the place its window
// gives it: no text cut off at the right edge, no wrapped text cut off at the
// bottom.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "tests/support/ToolkitWindows.h"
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

// The captions of `window` that do not show whole, as "Window.Control: text".
QStringList cutCaptions(QWidget *window) {
  QStringList cut;
  const auto note = [&](const QWidget *w, const QString &text) {
    cut << window->objectName() + QLatin1Char('.') + w->objectName() + QStringLiteral(": ") + text;
  };
  for (const QLabel *l : window->findChildren<QLabel *>()) {
    if (l->text().isEmpty() || !l->isVisibleTo(window))
      continue;
    const QFontMetrics fm(l->font());
    const QRect room = l->contentsRect();
    // Wrapped lines are measured in whole pixels each; the fraction that the
    // last line's descent rounds up to is no text cut off.
    const bool whole =
        l->wordWrap()
            ? fm.boundingRect(QRect(0, 0, room.width(), 1 << 16), Qt::TextWordWrap, l->text()).height() <=
                  room.height() + 1
            : fm.horizontalAdvance(l->text()) <= room.width();
    if (!whole)
      note(l, l->text());
  }
  for (const QAbstractButton *b : window->findChildren<QAbstractButton *>())
    if ((qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) && b->isVisibleTo(window) &&
        b->sizeHint().width() > b->width())
      note(b, b->text());
  return cut;
}

class PageTextsTest : public ToolkitWindows {};

TEST_F(PageTextsTest, EveryCaptionOfEveryWindowShowsWhole) {
  // The wizard pages as they show in create mode, after their init.
  const std::vector<WizardPage *> wizard = {
      &Create2::instance(),  &Create3::instance(),  &Create4::instance(),  &Create5::instance(),
      &Create6::instance(),  &Create7::instance(),  &Create8::instance(),  &Create9::instance(),
      &Create10::instance(), &Create11::instance(), &Create12::instance(), &Create13::instance(),
      &Create14::instance(), &Create15::instance(), &Create16::instance(), &Create17::instance(),
      &Create18::instance(), &Create19::instance(), &Create20::instance(),
  };
  for (WizardPage *page : wizard)
    page->init();
  std::vector<QWidget *> windows = {&ToolkitMain::instance(), &Create1::instance(), &Delete1::instance(),
                                    &Delete2::instance(),     &Edit1::instance(),   &Edit2::instance()};
  windows.insert(windows.end(), wizard.begin(), wizard.end());
  QStringList cut;
  for (QWidget *w : windows) {
    w->ensurePolished();
    cut << cutCaptions(w);
  }
  EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

} // namespace
