/*
 * Lets a check box show a stored name with its ampersands as plain characters. text() keeps the
 * name, and only the style option, which sizeHint reads too, carries the doubled form.
 */
#include "common/Captions.h"

#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionButton>

QString DoubleAmpersands(const QString &text) {
  QString result = text;
  result.replace(QLatin1Char('&'), QLatin1String("&&"));
  return result;
}

void PlainCheckBox::setCaption(const QString &text) {
  setText(text);
  setShortcut(QKeySequence()); // setText took an "&" as an access key
}

void PlainCheckBox::initStyleOption(QStyleOptionButton *option) const {
  QCheckBox::initStyleOption(option);
  option->text = DoubleAmpersands(text());
}

QSize PlainCheckBox::sizeHint() const {
  ensurePolished();
  QStyleOptionButton option;
  initStyleOption(&option);
  // Measured with mnemonics on, so "Q&&A" gets the width of "Q&A".
  QSize text = style()->itemTextRect(fontMetrics(), QRect(), Qt::TextShowMnemonic, false, option.text).size();
  if (!option.icon.isNull())
    text = QSize(text.width() + option.iconSize.width() + 4, qMax(text.height(), option.iconSize.height()));
  return style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, this);
}
