#pragma once
// Captions built from stored names.

#include <QCheckBox>
#include <QString>

class QStyleOptionButton;

// Doubles every "&" of a text, so that a check box or button caption shows the
// ampersand itself instead of taking it as the mark of an access key.
QString DoubleAmpersands(const QString &text);

// A check box whose caption is a stored name: the caption shows exactly its
// text ("Q&A" shows Q&A) and gives the box no access key, while text()
// keeps the name as stored for those who read it.
class PlainCheckBox : public QCheckBox {
public:
  using QCheckBox::QCheckBox;
  void setCaption(const QString &text);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void initStyleOption(QStyleOptionButton *option) const override;
};
