#include "toolkit/shell/Create1.h"

#include <QLabel>

#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "toolkit/wizard/Create2.h"

Create1 &Create1::instance() { return singleWindow<Create1>(); }

namespace {

QLabel *textLabel(QWidget *parent, const char *name, const QString &text, QRect twips, bool bold = false) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setText(text);
  setTwipsGeometry(label, twips.x(), twips.y(), twips.width(), twips.height());
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

} // namespace

Create1::Create1() : WizardPage(QStringLiteral("Create1"), QStringLiteral("Welcome Screen")) {
  Label3 = textLabel(Frame2, "Label3", QStringLiteral("Welcome To The Create A Product Wizard"),
                     QRect(840, 360, 4215, 255), true);
  Label4 = textLabel(Frame2, "Label4",
                     QStringLiteral("This Wizard will take you through the process of creating a Product for Tovu "
                                    "step-by-step. At each stage you will be presented with a range of configurable "
                                    "options for you to set in order to aid the users of Tovu."),
                     QRect(1080, 840, 5535, 855));
  Label5 = textLabel(Frame2, "Label5",
                     QStringLiteral("In order to make this process as easy for you as possible, it is suggested that "
                                    "before running this Wizard, you ensure that you have already written the "
                                    "individual Topics you wish to include in the Product and that they are in a "
                                    "location that is reachable from this computer, as well as from any that may be "
                                    "compiling this Product in Tovu."),
                     QRect(1080, 1680, 5535, 1215));
}

WizardPage *Create1::nextPage() { return &Create2::instance(); }
