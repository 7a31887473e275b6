/*
 * Drives one manual through the office layer, from reaching the office and creating the document
 * to editing, saving, viewing and closing it. attachOrStart() has to run first, then
 * createFromTemplate(); the editing methods go through manual(), which refuses when no document is
 * open. Work on the document and the running office passes through call(), so callers can tell a
 * lost office from a failed step. saveAs() records the saved path, and view() uses it to decide
 * whether to show the saved file or the manual as built.
 */
#include "main/compile/OfficeDriver.h"

#include <QFile>
#include <QFileInfo>

#include "platform/word/Word.h"

namespace {

// Runs a call of the office layer; an office that has gone is told apart
// from a step that failed.
template <typename F> auto call(F &&f) -> decltype(f()) {
  // Other exceptions, such as word::Error, pass through unchanged. Calls may be nested: manual()
  // uses call() itself while running inside another call().
  try {
    return f();
  } catch (const word::OfficeGone &e) {
    throw WordProcessorGone(e.message(), e.stoppedAnswering(), e.crashed(), e.connectionLost(), e.stoppedFromOutside());
  }
}

} // namespace

OfficeDriver::OfficeDriver(const word::OfficeOptions &options) : options_(options) {}
// Members are destroyed in reverse order of declaration, so manual_ lets go of its document before
// app_ is released.
OfficeDriver::~OfficeDriver() = default;

// Until this has run, app_ is null: version() and heldBy() answer with an empty string,
// closeOtherDocumentsNamed() and quitIfIdle() do nothing, and createFromTemplate() and view()
// throw.
void OfficeDriver::attachOrStart() { app_ = word::Application::attachOrStart(options_); }

// Does nothing when no manual is open, unlike the editing methods, which throw through manual().
void OfficeDriver::setVisible(bool visible) {
  if (manual_ && manual_->isOpen())
    call([&] { manual_->setVisible(visible); });
}

// Returns an empty string when the manual is shown as wanted, or a message when the built manual
// had to be shown instead of the saved file. A lost office becomes a word::Error here, so callers
// of view() have one kind of failure to handle for it.
QString OfficeDriver::view() {
  try {
    return showForViewing();
  } catch (const WordProcessorGone &e) {
    QString why = QStringLiteral("the word processor has gone (%1)").arg(QString::fromUtf8(e.what()));
    // The path is mentioned only if the file is still on disk, so the user is not sent to a file
    // that has since been moved or deleted.
    if (!savedAs_.isEmpty() && QFileInfo::exists(savedAs_))
      why += QStringLiteral(". The manual was saved as %1").arg(savedAs_);
    throw word::Error(why);
  }
}

QString OfficeDriver::showForViewing() {
  if (!app_)
    throw word::Error(QStringLiteral("the word processor was not reached"));
  if (!app_->isConnected())
    call([&] { app_->documents().count(); }); // says why the office cannot be reached
  if (!manual_ || !manual_->isOpen())
    throw word::Error(QStringLiteral("the word processor no longer has it open"));
  if (savedAs_.isEmpty()) {
    // Not saved: the Build's manual is shown, to be saved from the word
    // processor where the user wants it.
    setVisible(true);
    return QString();
  }
  // The saved file is opened first; the Build's manual is closed only once
  // that worked, and shown in its place when it did not.
  QString why;
  // Both checks run before the office is asked to open anything. A reason found here skips the
  // attempt and ends up in the message below.
  if (const QString unreadable = word::unreadableReason(savedAs_); !unreadable.isEmpty())
    why = QStringLiteral("the file %1").arg(unreadable);
  else if (QFile::encodeName(QFileInfo(savedAs_).fileName()).size() > word::kLongestOfficeFileName)
    why = QStringLiteral("its name is too long for the word processor to open it: at most %1 bytes")
              .arg(word::kLongestOfficeFileName);
  if (why.isEmpty()) {
    try {
      // The new document stays in a local variable until the old one has closed. If opening
      // throws, manual_ still refers to the built manual, which can then be shown.
      std::shared_ptr<word::Document> saved = call([&] { return app_->documents().open(savedAs_); });
      call([&] { manual_->close(); });
      manual_ = saved;
      setVisible(true);
      return QString();
    } catch (const WordProcessorGone &) {
      // A lost office must not be taken for a file that would not open: there would be no manual
      // left to show, so view() has to hear of it.
      throw;
    } catch (const std::exception &e) {
      why = QString::fromUtf8(e.what());
    }
  }
  setVisible(true);
  return QStringLiteral("The saved manual %1 could not be opened (%2). The manual is shown as it was built: save it "
                        "from the word processor where you want it.")
      .arg(savedAs_, why);
}

QString OfficeDriver::version() {
  return app_ ? call([&] { return app_->version(); }) : QString();
}

// Gives the document for one edit, checking on each call that the office is connected and the
// manual open. The connection is checked first, so that a lost office is reported as such and not
// as a manual that is not open.
word::Document &OfficeDriver::manual() {
  if (app_ && !app_->isConnected())
    call([&] { app_->documents().count(); }); // says why the office cannot be reached
  if (!manual_ || !manual_->isOpen())
    throw word::Error(QStringLiteral("The manual is not open."));
  return *manual_;
}

void OfficeDriver::createFromTemplate(const QString &templatePath) {
  if (!app_)
    throw word::Error(QStringLiteral("The word processor is not running."));
  // An empty path means no template: it skips the readability check and goes to add() as it is.
  if (const QString why = templatePath.isEmpty() ? QString() : word::unreadableReason(templatePath); !why.isEmpty())
    throw word::Error(QStringLiteral("The template %1 %2.").arg(templatePath, why));
  // Forgets the file of an earlier manual before the new one is made; otherwise view() could open
  // that older file in place of the new manual. If add() throws, manual_ keeps its previous
  // document.
  savedAs_.clear();
  manual_ = call([&] { return app_->documents().add(templatePath); });
}

QStringList OfficeDriver::insertFile(const QString &path) {
  return call([&] { return manual().selection().insertFile(path); });
}
void OfficeDriver::collapseToEnd() {
  call([&] { manual().selection().collapse(word::CollapseDirection::End); });
}
void OfficeDriver::goToPlace(const QString &name) {
  call([&] { manual().selection().goTo(name); });
}

void OfficeDriver::insertBreak(word::BreakType type) {
  call([&] { manual().selection().insertBreak(type); });
}

void OfficeDriver::centreSectionVertically() {
  call([&] { manual().selection().setVerticalAlignment(word::VerticalAlignment::Center); });
}

void OfficeDriver::insertAfter(const QString &text) {
  call([&] { manual().selection().insertAfter(text); });
}

void OfficeDriver::replaceEverywhere(const QString &token, const QString &replacement) {
  call([&] { manual().replaceAll(token, replacement); });
}

std::vector<word::StoryType> OfficeDriver::storiesHolding(const QString &text) {
  std::vector<word::StoryType> kinds;
  call([&] { kinds = manual().storiesHolding(text); });
  return kinds;
}

void OfficeDriver::updateFirstTableOfContents() {
  call([&] {
    // The count is checked first because the tables are numbered from 1 and number 1 is the one
    // updated. Further tables of contents are left as they are.
    if (manual().tablesOfContentsCount() < 1)
      throw word::Error(QStringLiteral("The manual has no table of contents."));
    manual().tableOfContents(1).update();
  });
}

void OfficeDriver::goToStart() {
  call([&] { manual().selection().goToFirstSection(); });
}

void OfficeDriver::closeOtherDocumentsNamed(const QString &fullName) {
  if (!app_)
    return;
  // An earlier manual of that name, not another program's work under way,
  // and not one shown with changes the user has not saved.
  call([&] {
    // Names are compared exactly, including case. A visible document without changes is closed,
    // and so is a hidden one even if modified; only the visible and modified one is spared for its
    // changes.
    for (const auto &doc : app_->documents().all())
      if (doc != manual_ && doc->isOpen() && doc->fullName() == fullName && !doc->heldByAnotherProgram() &&
          !(doc->isVisible() && doc->isModified()))
        doc->close();
  });
}

QString OfficeDriver::heldBy(const QString &path) {
  return app_ ? call([&] { return app_->heldBy(path); }) : QString();
}

void OfficeDriver::saveAs(const QString &path) {
  // Cleared before the save, so a save that throws leaves no path behind and view() shows the open
  // manual instead of a missing or outdated file.
  savedAs_.clear();
  call([&] { manual().saveAs(path, word::Document::Format::Word97); });
  // Kept as an absolute path, so a later change of the working directory does not alter which file
  // view() opens.
  savedAs_ = QFileInfo(path).absoluteFilePath();
}

// manual_ is kept after closing, which is why the other methods ask isOpen() and do not rely on
// the pointer alone.
void OfficeDriver::closeManual() {
  if (manual_)
    call([&] { manual_->close(); });
}

void OfficeDriver::quitIfIdle() {
  if (app_)
    call([&] {
      // The connection is tested before isIdle(), so an office that has already gone is not
      // questioned. One that is not idle keeps running.
      if (app_->isConnected() && app_->isIdle())
        app_->quit();
    });
}
