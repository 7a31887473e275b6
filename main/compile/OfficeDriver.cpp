#include "main/compile/OfficeDriver.h"

#include <QFileInfo>

#include "platform/word/Word.h"

namespace {

// Runs a call of the office layer; an office that has gone is told apart
// from a step that failed.
template <typename F> auto call(F &&f) -> decltype(f()) {
  try {
    return f();
  } catch (const word::OfficeGone &e) {
    throw WordProcessorGone(e.message(), e.stoppedAnswering(), e.crashed(), e.connectionLost());
  }
}

} // namespace

OfficeDriver::OfficeDriver(const word::OfficeOptions &options) : options_(options) {}
OfficeDriver::~OfficeDriver() = default;

bool OfficeDriver::attachOrStart() {
  app_ = word::Application::attachOrStart(options_);
  return app_->startedHere();
}

void OfficeDriver::setVisible(bool visible) {
  if (!manual_ || !manual_->isOpen())
    return;
  if (visible && !savedAs_.isEmpty()) {
    // A saved manual is shown as the file itself, opened afresh, so that
    // the office's own Save writes to it.
    call([&] { manual_->close(); });
    manual_ = call([&] { return app_->documents().open(savedAs_); });
  }
  call([&] { manual_->setVisible(visible); });
}

QString OfficeDriver::version() {
  return app_ ? call([&] { return app_->version(); }) : QString();
}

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
  if (const QString why = templatePath.isEmpty() ? QString() : word::unreadableReason(templatePath); !why.isEmpty())
    throw word::Error(QStringLiteral("The template %1 %2.").arg(templatePath, why));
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

void OfficeDriver::updateFirstTableOfContents() {
  call([&] {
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
    for (const auto &doc : app_->documents().all())
      if (doc != manual_ && doc->isOpen() && doc->fullName() == fullName && !doc->heldByAnotherProgram() &&
          !(doc->isVisible() && doc->isModified()))
        doc->close();
  });
}

void OfficeDriver::saveAs(const QString &path) {
  savedAs_.clear();
  call([&] { manual().saveAs(path, word::Document::Format::Word97); });
  savedAs_ = QFileInfo(path).absoluteFilePath();
}

void OfficeDriver::closeManual() {
  if (manual_)
    call([&] { manual_->close(); });
}

void OfficeDriver::quitIfIdle() {
  if (app_)
    call([&] {
      if (app_->isConnected() && app_->isIdle())
        app_->quit();
    });
}
