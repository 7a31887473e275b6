#pragma once
// The controls the wizard pages put into their Frame2: each named as the
// page's design names it, placed in twips relative to the frame, and showing
// stored or typed text as plain text.
//
// PathBrowser is the Browse button of a path box: it opens the page's file
// dialog and puts the chosen file into the box; a cancelled dialog changes
// nothing.

#include <QObject>
#include <QString>

class ImageButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;
class WizardPage;

namespace dialogs {
class FileDialog;
enum class Mode;
}

namespace page {

QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width, int height);
// The same, wrapping its text and starting it at the top left.
QLabel *wrappedLabel(QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
                     int height);
// Makes a label's text bold and returns the label.
QLabel *bold(QLabel *label);
QLineEdit *textBox(QWidget *parent, const QString &name, int left, int top, int width, int height = 285);
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                    int height = 255);
// A drop-down list the user picks from and cannot type into.
QComboBox *dropDown(QWidget *parent, const QString &name, int left, int top, int width, int height = 315);
// A four-picture image button of the page ("Browse" gives Browse1Btn with
// Browse1BtnLbl), returned to normal by the page's ResetButtons.
ImageButton *button(WizardPage *page, QWidget *parent, const QString &name, const QString &caption, int left, int top,
                    int width = 1125, int height = 345);

// The state of a check box as stored: "1" ticked, "0" unticked.
QString state(const QCheckBox *box);

} // namespace page

// Browse for a path box: the button's release opens `dialog` (an open
// dialog unless told otherwise); a chosen file replaces the box's text
// (which runs the box's own change handling), a cancelled dialog leaves the
// box as it was.
class PathBrowser : public QObject {
  Q_OBJECT

public:
  PathBrowser(ImageButton *button, dialogs::FileDialog *dialog, QLineEdit *box, QWidget *page);
  PathBrowser(ImageButton *button, dialogs::FileDialog *dialog, QLineEdit *box, QWidget *page, dialogs::Mode mode);

  void browse();

signals:
  // A chosen file changed the box's text.
  void chosen();

private:
  dialogs::FileDialog *dialog_;
  QLineEdit *box_;
  QWidget *page_;
  bool save_ = false;
};

// The wizard's file dialog for Word documents.
dialogs::FileDialog *wordDocumentDialog(QObject *parent, const QString &title, const QString &initialFolder = QString());
// The same with a second filter, after the Word documents: every kind of
// document a Build takes as a part (.docx, .rtf, .odt, ...).
dialogs::FileDialog *partDocumentDialog(QObject *parent, const QString &title, const QString &initialFolder = QString());
