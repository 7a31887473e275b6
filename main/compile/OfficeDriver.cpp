#include "main/compile/OfficeDriver.h"

#include <QFileInfo>

#include "platform/word/Word.h"

OfficeDriver::OfficeDriver(const word::OfficeOptions &options) : options_(options) {}
OfficeDriver::~OfficeDriver() = default;

bool OfficeDriver::attachOrStart() {
  app_ = word::Application::attachOrStart(options_);
  return app_->startedHere();
}

void OfficeDriver::setVisible(bool visible) {
  if (app_)
    app_->setVisible(visible);
}

QString OfficeDriver::version() { return app_ ? app_->version() : QString(); }

word::Document &OfficeDriver::manual() {
  if (!manual_ || !manual_->isOpen())
    throw word::Error(QStringLiteral("The manual is not open."));
  return *manual_;
}

void OfficeDriver::createFromTemplate(const QString &templatePath) {
  if (!app_)
    throw word::Error(QStringLiteral("The word processor is not running."));
  if (!templatePath.isEmpty() && !QFileInfo(templatePath).isFile())
    throw word::Error(QStringLiteral("The template %1 does not exist.").arg(templatePath));
  manual_ = app_->documents().add(templatePath);
}

void OfficeDriver::insertFile(const QString &path) { manual().selection().insertFile(path); }
void OfficeDriver::collapseToEnd() { manual().selection().collapse(word::CollapseDirection::End); }
void OfficeDriver::goToPlace(const QString &name) { manual().selection().goTo(name); }

void OfficeDriver::insertBreak(int type) {
  manual().selection().insertBreak(type == 5 ? word::BreakType::SectionOddPage : word::BreakType::SectionNextPage);
}

void OfficeDriver::centreSectionVertically() {
  manual().selection().setVerticalAlignment(word::VerticalAlignment::Center);
}

void OfficeDriver::insertAfter(const QString &text) { manual().selection().insertAfter(text); }

void OfficeDriver::replaceEverywhere(const QString &token, const QString &replacement) {
  manual().replaceAll(token, replacement);
}

void OfficeDriver::updateFirstTableOfContents() {
  if (manual().tablesOfContentsCount() < 1)
    throw word::Error(QStringLiteral("The manual has no table of contents."));
  manual().tableOfContents(1).update();
}

void OfficeDriver::goToStart() { manual().selection().goToFirstSection(); }

void OfficeDriver::closeOtherDocumentsNamed(const QString &fullName) {
  if (!app_)
    return;
  for (const auto &doc : app_->documents().all())
    if (doc != manual_ && doc->isOpen() && doc->fullName() == fullName)
      doc->close();
}

void OfficeDriver::saveAs(const QString &path) { manual().saveAs(path); }

void OfficeDriver::closeManual() {
  if (manual_)
    manual_->close();
}

void OfficeDriver::quit() {
  if (app_)
    app_->quit();
}
