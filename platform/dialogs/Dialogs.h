#pragma once
// Message boxes and file dialogs of the three programs.
//
// A message box has a title, one sentence, no icon, and the buttons OK, OK and
// Cancel, or Yes and No:
//
//   if (dialogs::message("Upgrade Settings", text, dialogs::Buttons::YesNo) == dialogs::Answer::Yes) ...
//
// A file dialog is an object that a window keeps for one purpose (its
// "CommonDialog1"): title, filter, default extension, proposed name and
// initial folder. It remembers the name chosen last and proposes it the next
// time it opens; a cancelled dialog keeps the name it held. show...() returns
// the chosen path, or no value after Cancel:
//
//   if (auto file = exportDialog.showSave()) write(*file);
//
// Scripted mode: when a dialogs::Script is alive, or the program runs on a
// platform without a screen ("offscreen", "minimal"), nothing is ever shown
// and nothing blocks. Each box and dialog takes the next answer or file name
// that the script queued; with none queued it takes the answer that changes
// nothing (OK for a box with OK alone, Cancel, No; Cancel for a file dialog).
// While a Script lives, every box and dialog is recorded in dialogs::shown(),
// in order; without one nothing is kept.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class QWidget;

namespace dialogs {

enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// Shows a message box and returns the button chosen. Closing the box from its
// title bar or with Escape counts as Cancel, No, or OK for a box with OK alone.
// The text is shown as plain text.
Answer message(const QString &title, const QString &text, Buttons buttons = Buttons::Ok, QWidget *parent = nullptr);

enum class Mode { Open, Save };

class FileDialog : public QObject {
  Q_OBJECT

public:
  explicit FileDialog(QObject *parent = nullptr);

  // Title of the dialog.
  void setTitle(const QString &title) { title_ = title; }
  QString title() const { return title_; }
  // Filter in the form "Description (*.ext)|*.ext", pairs joined by "|".
  void setFilter(const QString &filter) { filter_ = filter; }
  QString filter() const { return filter_; }
  // Extension given to a chosen name without one, with or without its dot (".doc").
  void setDefaultExtension(const QString &ext) { defaultExt_ = ext; }
  QString defaultExtension() const { return defaultExt_; }
  // The name proposed when the dialog opens; afterwards the name chosen last.
  void setFileName(const QString &name) { fileName_ = name; }
  QString fileName() const { return fileName_; }
  // The folder the dialog opens in when its file name names none.
  void setInitialFolder(const QString &folder) { initialFolder_ = folder; }
  QString initialFolder() const { return initialFolder_; }
  // An open dialog that accepts only an existing file (off: any name is taken).
  void setFileMustExist(bool on) { mustExist_ = on; }
  bool fileMustExist() const { return mustExist_; }

  // Shows the dialog; the chosen full path, or no value after Cancel. A save
  // dialog asks no question about an existing file.
  std::optional<QString> showOpen(QWidget *parent = nullptr);
  std::optional<QString> showSave(QWidget *parent = nullptr);
  std::optional<QString> show(Mode mode, QWidget *parent = nullptr);

private:
  QString title_, filter_, defaultExt_, fileName_, initialFolder_;
  bool mustExist_ = false;
};

// One-off dialogs for callers that keep no dialog object.
struct FileDialogOptions {
  QString title;
  QString filter;
  QString defaultExtension;
  QString fileName;
  QString initialFolder;
  bool fileMustExist = false;
};
std::optional<QString> openFile(const FileDialogOptions &options, QWidget *parent = nullptr);
std::optional<QString> saveFile(const FileDialogOptions &options, QWidget *parent = nullptr);

// "Word Documents (*.doc)|*.doc" as a filter of the platform's file dialog
// ("Word Documents (*.doc)"); pairs become lines joined by ";;".
QString toNameFilters(const QString &filter);
// `name` with the default extension added when it has none.
QString withDefaultExtension(const QString &name, const QString &defaultExt);

// --- record and script -----------------------------------------------------

enum class Kind { Message, OpenFile, SaveFile };

// One box or dialog as it was shown, with its outcome.
struct Shown {
  Kind kind = Kind::Message;
  QString title;
  // Message boxes.
  QString text;
  Buttons buttons = Buttons::Ok;
  Answer answer = Answer::Ok;
  // File dialogs.
  QString filter;
  QString defaultExtension;
  QString proposedName; // the name the dialog held when it opened
  QString initialFolder;
  std::optional<QString> file; // the path returned; none after Cancel
  // False when the script had nothing queued and the default outcome was taken.
  bool scripted = true;
};

// Every box and dialog shown while the Script lives, since the last
// clearShown(), in order; empty when no Script lives.
QList<Shown> shown();
void clearShown();
// True while no real window may be shown.
bool scripted();

// Scripts the boxes and dialogs for as long as it lives: the queues and the
// record start empty and are emptied again at its end. One at a time.
class Script {
public:
  Script();
  ~Script();
  Script(const Script &) = delete;
  Script &operator=(const Script &) = delete;

  // The answer of the next message box. An answer the box does not offer is
  // taken as the box's default (and recorded as not scripted).
  void answer(Answer answer);
  // The next file dialog: the given name is chosen (the dialog adds its
  // default extension as a person's dialog would).
  void chooseFile(const QString &path);
  // The next file dialog is cancelled.
  void cancelFile();

  QList<Shown> shown() const { return dialogs::shown(); }
  // Answers and file names queued and not yet used.
  int pendingAnswers() const;
  int pendingFiles() const;
};

} // namespace dialogs
