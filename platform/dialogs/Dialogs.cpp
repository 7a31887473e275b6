#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/PlatformDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dialogs {
namespace {

struct State {
  bool scriptAlive = false;
  QList<Answer> answers;
  QList<std::optional<QString>> files;
  QList<Shown> record;
};

State &state() {
  static State s;
  return s;
}

Answer defaultAnswer(Buttons buttons) {
  switch (buttons) {
  case Buttons::OkCancel:
    return Answer::Cancel;
  case Buttons::YesNo:
    return Answer::No;
  case Buttons::Ok:
  default:
    return Answer::Ok;
  }
}

bool offers(Buttons buttons, Answer answer) {
  switch (buttons) {
  case Buttons::Ok:
    return answer == Answer::Ok;
  case Buttons::OkCancel:
    return answer == Answer::Ok || answer == Answer::Cancel;
  case Buttons::YesNo:
    return answer == Answer::Yes || answer == Answer::No;
  }
  return false;
}

} // namespace

namespace real {

namespace {

// The text of a message box: as wide as its longest line, up to a reading
// width, and as tall as it wraps, so that it shows whole; only a text taller
// than the screen scrolls. Lines wrap between words, and a word too long for
// a line (a long file name) wraps within itself rather than run out of the
// box. The text can be selected and copied as it was given.
// Room that the box's frame, margins and buttons take beside its text.
constexpr int kRoomAroundText = 160;

class MessageText : public QTextEdit {
public:
  MessageText(const QString &text, QWidget *parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("MessageText"));
    setReadOnly(true);
    setAcceptRichText(false);
    // Every line end as the text's own: CR LF and a CR alone would show as a
    // character of their own.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(lines);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus); // Return and Escape stay the buttons'
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The box's own background, as a label has it.
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

  // The height the text takes at `width` (the viewport's).
  int textHeightFor(int width) const {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDefaultFont(font());
    copy->setTextWidth(width);
    return int(std::ceil(copy->size().height()));
  }

  QSize sizeHint() const override {
    const QFontMetrics fm = fontMetrics();
    const int margins = 2 * int(std::ceil(document()->documentMargin()));
    int widest = 0;
    for (const QString &line : toPlainText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
      widest = std::max(widest, fm.horizontalAdvance(line));
    const int width = std::clamp(widest + margins + 2, fm.averageCharWidth() * 30, fm.averageCharWidth() * 80);
    const int height = textHeightFor(width);
    // Where it will scroll, its scroll bar takes no width from the text.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const bool scrolls = screen && height > screen->availableGeometry().height() - kRoomAroundText;
    return QSize(width + (scrolls ? verticalScrollBar()->sizeHint().width() : 0), height);
  }

  // A short text takes no more room than its lines.
  QSize minimumSizeHint() const override {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.averageCharWidth() * 20, std::min(sizeHint().height(), fm.lineSpacing() * 3));
  }
};

// The message box, made and not yet shown; exec() gives the QDialogButtonBox
// standard button chosen, 0 for none.
std::unique_ptr<QDialog> makeMessageBox(const QString &title, const QString &text, Buttons buttons,
                                        QWidget *parent) {
  auto box = std::make_unique<QDialog>(parent);
  box->setObjectName(QStringLiteral("MessageBox"));
  box->setWindowTitle(title);
  auto *layout = new QVBoxLayout(box.get());
  layout->addWidget(new MessageText(text, box.get()), 1);
  auto *row = new QDialogButtonBox(box.get());
  switch (buttons) {
  case Buttons::Ok:
    row->addButton(QDialogButtonBox::Ok);
    break;
  case Buttons::OkCancel:
    row->addButton(QDialogButtonBox::Ok);
    row->addButton(QDialogButtonBox::Cancel);
    break;
  case Buttons::YesNo:
    row->addButton(QDialogButtonBox::Yes);
    row->addButton(QDialogButtonBox::No);
    break;
  }
  QPushButton *main = row->button(buttons == Buttons::YesNo ? QDialogButtonBox::Yes : QDialogButtonBox::Ok);
  main->setDefault(true);
  layout->addWidget(row);
  QDialog *dialog = box.get();
  QObject::connect(row, &QDialogButtonBox::clicked, dialog, [dialog, row](QAbstractButton *b) {
    dialog->done(int(row->standardButton(b)));
  });
  // As large as its text asks, up to the screen's size (not the two thirds
  // of it that a window is given by default): never taller or wider than
  // the screen, where the text scrolls and the buttons stay in reach.
  if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    box->setMaximumSize(area.width() - 32, area.height() - 64); // room for the window's frame
  }
  box->ensurePolished();
  box->resize(box->sizeHint().expandedTo(box->minimumSizeHint()).boundedTo(box->maximumSize()));
  return box;
}

} // namespace

Answer messageBox(const QString &title, const QString &text, Buttons buttons, QWidget *parent) {
  const std::unique_ptr<QDialog> box = makeMessageBox(title, text, buttons, parent);
  // Escape and the title bar's close give no button: the box's default answer.
  switch (box->exec()) {
  case QDialogButtonBox::Ok:
    return Answer::Ok;
  case QDialogButtonBox::Yes:
    return Answer::Yes;
  case QDialogButtonBox::No:
    return Answer::No;
  case QDialogButtonBox::Cancel:
    return Answer::Cancel;
  default:
    return defaultAnswer(buttons);
  }
}

std::optional<QString> fileDialog(Mode mode, const QString &title, const QString &filter, const QString &ext,
                                  const QString &proposed, const QString &folder, bool mustExist, QWidget *parent) {
  QFileDialog dlg(parent, title);
  dlg.setAcceptMode(mode == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(mode == Mode::Open && mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QString filters = toNameFilters(filter);
  if (!filters.isEmpty())
    dlg.setNameFilters(filters.split(QStringLiteral(";;")));
  QString suffix = ext;
  if (suffix.startsWith(QLatin1Char('.')))
    suffix.remove(0, 1);
  dlg.setDefaultSuffix(suffix);
  const QFileInfo proposedInfo(proposed);
  if (!proposed.isEmpty() && proposedInfo.isAbsolute()) {
    dlg.setDirectory(proposedInfo.absolutePath());
    dlg.selectFile(proposedInfo.fileName());
  } else {
    if (!folder.isEmpty() && QDir(folder).exists())
      dlg.setDirectory(folder);
    if (!proposed.isEmpty())
      dlg.selectFile(proposed);
  }
  if (dlg.exec() != QDialog::Accepted)
    return std::nullopt;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty())
    return std::nullopt;
  return withDefaultExtension(files.first(), ext);
}

} // namespace real

namespace {

// Only a test's script reads the record, so it is kept only while one lives.
void record(const Shown &s) {
  if (state().scriptAlive)
    state().record << s;
}

std::optional<QString> runFileDialog(Mode mode, const QString &title, const QString &filter, const QString &ext,
                                     const QString &proposed, const QString &folder, bool mustExist,
                                     QWidget *parent) {
  Shown s;
  s.kind = mode == Mode::Open ? Kind::OpenFile : Kind::SaveFile;
  s.title = title;
  s.filter = filter;
  s.defaultExtension = ext;
  s.proposedName = proposed;
  s.initialFolder = folder;
  if (scripted()) {
    State &st = state();
    if (st.files.isEmpty()) {
      s.scripted = false;
    } else {
      const std::optional<QString> next = st.files.takeFirst();
      if (next)
        s.file = withDefaultExtension(*next, ext);
    }
  } else {
    s.file = real::fileDialog(mode, title, filter, ext, proposed, folder, mustExist, parent);
  }
  record(s);
  return s.file;
}

} // namespace

bool scripted() {
  if (state().scriptAlive || !qobject_cast<QApplication *>(QCoreApplication::instance()))
    return true;
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

Answer message(const QString &title, const QString &text, Buttons buttons, QWidget *parent) {
  Shown s;
  s.kind = Kind::Message;
  s.title = title;
  s.text = text;
  s.buttons = buttons;
  if (scripted()) {
    State &st = state();
    if (!st.answers.isEmpty() && offers(buttons, st.answers.first())) {
      s.answer = st.answers.takeFirst();
    } else {
      if (!st.answers.isEmpty())
        st.answers.removeFirst(); // an answer this box does not offer
      s.answer = defaultAnswer(buttons);
      s.scripted = false;
    }
  } else {
    s.answer = real::messageBox(title, text, buttons, parent);
  }
  record(s);
  return s.answer;
}

FileDialog::FileDialog(QObject *parent) : QObject(parent) {}

std::optional<QString> FileDialog::show(Mode mode, QWidget *parent) {
  const std::optional<QString> file =
      runFileDialog(mode, title_, filter_, defaultExt_, fileName_, initialFolder_, mustExist_, parent);
  if (file)
    fileName_ = *file;
  return file;
}

std::optional<QString> FileDialog::showOpen(QWidget *parent) { return show(Mode::Open, parent); }
std::optional<QString> FileDialog::showSave(QWidget *parent) { return show(Mode::Save, parent); }

std::optional<QString> openFile(const FileDialogOptions &o, QWidget *parent) {
  return runFileDialog(Mode::Open, o.title, o.filter, o.defaultExtension, o.fileName, o.initialFolder,
                       o.fileMustExist, parent);
}

std::optional<QString> saveFile(const FileDialogOptions &o, QWidget *parent) {
  return runFileDialog(Mode::Save, o.title, o.filter, o.defaultExtension, o.fileName, o.initialFolder, false,
                       parent);
}

QString toNameFilters(const QString &filter) {
  if (filter.trimmed().isEmpty())
    return QString();
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : description;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (patterns.isEmpty())
      patterns = QStringLiteral("*");
    const QString bracketed = QLatin1Char('(') + patterns + QLatin1Char(')');
    if (description.isEmpty())
      out << bracketed;
    else if (description.endsWith(bracketed))
      out << description;
    else
      out << description + QLatin1Char(' ') + bracketed;
  }
  return out.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString &name, const QString &defaultExt) {
  QString ext = defaultExt.trimmed();
  if (ext.startsWith(QLatin1Char('.')))
    ext.remove(0, 1);
  if (name.isEmpty() || ext.isEmpty())
    return name;
  const QString base = QFileInfo(name).fileName();
  if (base.isEmpty())
    return name; // a folder, not a file name
  if (base.endsWith(QLatin1Char('.')))
    return name + ext;
  if (!base.contains(QLatin1Char('.')))
    return name + QLatin1Char('.') + ext;
  return name;
}

QList<Shown> shown() { return state().record; }

void clearShown() { state().record.clear(); }

Script::Script() {
  State &st = state();
  st.scriptAlive = true;
  st.answers.clear();
  st.files.clear();
  st.record.clear();
}

Script::~Script() {
  State &st = state();
  st.scriptAlive = false;
  st.answers.clear();
  st.files.clear();
  st.record.clear();
}

void Script::answer(Answer answer) { state().answers << answer; }
void Script::chooseFile(const QString &path) { state().files << std::optional<QString>(path); }
void Script::cancelFile() { state().files << std::optional<QString>(); }
int Script::pendingAnswers() const { return int(state().answers.size()); }
int Script::pendingFiles() const { return int(state().files.size()); }

} // namespace dialogs
