#pragma once
// The compilation engine: builds one manual in the word processor from the
// loaded Product and the choices of the main window, and saves it.
//
// The engine works through a ManualDriver, the word processor as the engine
// sees it. The program's driver runs on the office layer (platform/word);
// tests may put a driver of their own in its place (setDriverFactory).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/word/Word.h"

// Thrown by a driver when the word processor itself has gone: it closed or
// crashed, or it stopped answering and was ended. Nothing more can be done
// with it in this compile.
class WordProcessorGone : public std::runtime_error {
public:
  WordProcessorGone(const QString &message, bool stoppedAnswering, bool crashed = false, bool connectionLost = false,
                    bool stoppedFromOutside = false)
      : std::runtime_error(message.toStdString()), stoppedAnswering_(stoppedAnswering), crashed_(crashed),
        connectionLost_(connectionLost), stoppedFromOutside_(stoppedFromOutside) {}
  // A call to it went past its time limit, and it was ended for that.
  bool stoppedAnswering() const { return stoppedAnswering_; }
  // It was found stopped from outside (a signal, a debugger, a frozen
  // control group) and ended: no step of the compile is to blame.
  bool stoppedFromOutside() const { return stoppedFromOutside_; }
  // It ended by a fault of its own, not from outside.
  bool crashed() const { return crashed_; }
  // The connection to it was lost while it ran on, and it was ended for that.
  bool connectionLost() const { return connectionLost_; }
  word::OfficeGoneCause cause() const {
    return word::goneCause(stoppedAnswering_, crashed_, connectionLost_, stoppedFromOutside_);
  }

private:
  bool stoppedAnswering_;
  bool crashed_;
  bool connectionLost_;
  bool stoppedFromOutside_;
};

// The word processor, as the engine uses it. Every operation throws
// std::exception (word::Error from the office layer) when it fails, and
// WordProcessorGone once the word processor has gone.
class ManualDriver {
public:
  virtual ~ManualDriver() = default;

  // Attaches to the program's own running office, or starts one.
  virtual void attachOrStart() = 0;
  // Shows or hides the manual's window (the office's other documents are
  // left as they are).
  virtual void setVisible(bool visible) = 0;
  virtual QString version() = 0;

  // The manual: a new document made from the template; every call below acts
  // on it, never on another document.
  virtual void createFromTemplate(const QString &templatePath) = 0;
  // Inserts a part document at the selection; returns the names of the
  // places (bookmarks) the part brought.
  virtual QStringList insertFile(const QString &path) = 0;
  virtual void collapseToEnd() = 0;
  virtual void goToPlace(const QString &name) = 0;
  virtual void insertBreak(word::BreakType type) = 0;
  virtual void centreSectionVertically() = 0;
  virtual void insertAfter(const QString &text) = 0;
  // Literal replace of every occurrence in every story, headers and footers
  // included.
  virtual void replaceEverywhere(const QString &token, const QString &replacement) = 0;
  // The kinds of story of the manual that hold `text`; empty when none does.
  virtual std::vector<word::StoryType> storiesHolding(const QString &text) = 0;
  virtual void updateFirstTableOfContents() = 0;
  virtual void goToStart() = 0;
  // Closes the other documents of the program's office whose full name is
  // `fullName` (an earlier manual left open), never the manual, another
  // running program's work or a document shown with unsaved changes.
  virtual void closeOtherDocumentsNamed(const QString &fullName) = 0;
  // Why the manual cannot be saved as `path` because another program holds
  // that name (another running Tovu's manual of that name, a lock of an
  // office that runs), as the end of a sentence; empty when none does.
  // Asked before the compile starts, so that it is not done in vain.
  virtual QString heldBy(const QString &path) {
    (void)path;
    return QString();
  }
  // Saves the manual as a Word document, whatever the name's extension; the
  // manual is that file afterwards.
  virtual void saveAs(const QString &path) = 0;

  // View: shows the saved manual (the file itself, so that the word
  // processor's own Save writes to it), else the Build's manual as it is,
  // so that the user can save it elsewhere. Returns a sentence for the user
  // when what is shown is not the saved file, empty when it is; throws, with
  // the reason, when there is no manual to show.
  virtual QString view() {
    setVisible(true);
    return QString();
  }

  // After the compile: close the manual; end the office when it holds no
  // document or window at all (none the user sees, no other program's work).
  virtual void closeManual() = 0;
  virtual void quitIfIdle() = 0;
};

namespace DCEModule {

// Makes the driver of each compile. By default the office layer's.
using DriverFactory = std::function<std::unique_ptr<ManualDriver>()>;
void setDriverFactory(DriverFactory factory);

// The driver of the last compile, held until View, Return or Exit releases it.
extern std::unique_ptr<ManualDriver> WordApp;

// How the last compile ended.
struct Outcome {
  bool saved = false;     // the manual was written under the output name
  QString error;          // why the manual was not written (empty when saved)
  QStringList leftOut;    // parts, places and SmartFields that could not be included

  // The message at the end of the Build: why the manual was not written, or
  // that it was saved without everything, each with the Build's notes; empty
  // when the manual was saved with everything in it.
  QString message() const;
};
extern Outcome LastOutcome;

// Builds and saves the manual: `files` are the chosen topics' documents in
// compile order, `outputName` the output document.
void Compile(const QStringList &files, const QString &outputName);
void InsertUserDefined(int position);
void ReplaceEverywhere(const QString &token, const QString &replacement);

} // namespace DCEModule
