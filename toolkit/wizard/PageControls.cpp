/*
 * Builds the named, twips-placed controls of the wizard pages and ties a Browse button to a file
 * dialog and a path box. The Qt controls are created with a parent, which deletes them, so callers
 * keep plain pointers. A PathBrowser belongs to its page in the same way: it takes the file from
 * the dialog, puts it into the box and then emits chosen().
 */
#include "toolkit/wizard/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/Twips.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/word/Word.h"
#include "toolkit/shell/WizardPage.h"

namespace page {

QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width, int height) {
  auto *l = new QLabel(parent);
  l->setObjectName(name);
  // QLabel's default format guesses at markup, so a stored name such as "<b>Intro</b>" would show
  // as bold text instead of as typed.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  setTwipsGeometry(l, left, top, width, height);
  return l;
}

QLabel *wrappedLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
                     int height) {
  auto *l = label(parent, name, text, left, top, width, height);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

QLineEdit *textBox(QWidget *parent, const QString &name, int left, int top, int width, int height) {
  auto *box = new QLineEdit(parent);
  box->setObjectName(name);
  setTwipsGeometry(box, left, top, width, height);
  return box;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                    int height) {
  auto *box = new QCheckBox(parent);
  box->setObjectName(name);
  // A check box takes "&" as the mark of an access key; captions here are
  // the design's own texts, which hold none.
  box->setText(caption);
  setTwipsGeometry(box, left, top, width, height);
  return box;
}

QComboBox *dropDown(QWidget *parent, const QString &name, int left, int top, int width, int height) {
  auto *box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(false);
  setTwipsGeometry(box, left, top, width, height);
  return box;
}

ImageButton *button(WizardPage *page, QWidget *parent, const QString &name, const QString &caption, int left, int top,
                    int width, int height) {
  auto *b = new ImageButton(ImageButton::Variant::Guarded, name, parent);
  b->setCaption(caption);
  b->setTwipsGeometry(left, top, width, height);
  // The routine holds a plain pointer to the page, so the page must live as long as the button can
  // call it.
  b->setResetRoutine([page] { page->ResetButtons(); });
  return b;
}

QLabel *bold(QLabel *label) {
  // Starts from the label's current font, so family and size stay and only the weight changes.
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QString state(const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace page

PathBrowser::PathBrowser(ImageButton *button, dialogs::FileDialog *dialog, QLineEdit *box, QWidget *page)
    : PathBrowser(button, dialog, box, page, dialogs::Mode::Open) {}

PathBrowser::PathBrowser(ImageButton *button, dialogs::FileDialog *dialog, QLineEdit *box, QWidget *page,
                         dialogs::Mode mode)
    : QObject(page), dialog_(dialog), box_(box), page_(page), save_(mode == dialogs::Mode::Save) {
  connect(button, &ImageButton::activated, this, &PathBrowser::browse);
}

void PathBrowser::browse() {
  const auto file = save_ ? dialog_->showSave(page_) : dialog_->showOpen(page_);
  // No file means the dialog was cancelled. Picking the file already in the box ends here too, so
  // chosen() is not emitted and a page's path rule does not run.
  if (!file || *file == box_->text())
    return;
  // setText() emits textChanged but not textEdited, so a page that listens for typing needs
  // chosen() as well. The text is set first, so that handlers of chosen() read the new path.
  box_->setText(*file);
  emit chosen();
}

dialogs::FileDialog *wordDocumentDialog(QObject *parent, const QString &title, const QString &initialFolder) {
  auto *d = new dialogs::FileDialog(parent);
  d->setTitle(title);
  d->setFilter(QStringLiteral("Word Documents (*.doc)|*.doc"));
  d->setDefaultExtension(QStringLiteral(".doc"));
  d->setInitialFolder(initialFolder);
  return d;
}

dialogs::FileDialog *partDocumentDialog(QObject *parent, const QString &title, const QString &initialFolder) {
  dialogs::FileDialog *d = wordDocumentDialog(parent, title, initialFolder);
  QStringList patterns;
  // Each ending becomes a pattern, "docx" giving "*.docx", and all of them are joined with ";"
  // into one filter entry behind the one already set.
  for (const QString &ending : word::documentNameEndings())
    patterns << QStringLiteral("*.") + ending;
  d->setFilter(d->filter() + QStringLiteral("|All Documents|") + patterns.join(QLatin1Char(';')));
  return d;
}
