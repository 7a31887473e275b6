#pragma once
// The compile's word processor: the office layer (platform/word). It keeps
// the one document it made, the manual, and does every edit, the update, the
// save, showing and closing through it; it never touches another document
// except to close an earlier manual of the same name (never another running
// program's work, nor one shown with unsaved changes).

#include <QString>
#include <memory>

#include "main/compile/DCEModule.h"
#include "platform/word/Word.h"

class OfficeDriver : public ManualDriver {
public:
  // The program's own office; tests name one of their own.
  explicit OfficeDriver(const word::OfficeOptions &options = word::OfficeOptions());
  ~OfficeDriver() override; // lets go of the office, which keeps running

  void attachOrStart() override;
  void setVisible(bool visible) override;
  QString view() override;
  QString version() override;
  void createFromTemplate(const QString &templatePath) override;
  QStringList insertFile(const QString &path) override;
  void collapseToEnd() override;
  void goToPlace(const QString &name) override;
  void insertBreak(word::BreakType type) override;
  void centreSectionVertically() override;
  void insertAfter(const QString &text) override;
  void replaceEverywhere(const QString &token, const QString &replacement) override;
  std::vector<word::StoryType> storiesHolding(const QString &text) override;
  void updateFirstTableOfContents() override;
  void goToStart() override;
  void closeOtherDocumentsNamed(const QString &fullName) override;
  QString heldBy(const QString &path) override;
  void saveAs(const QString &path) override;
  void closeManual() override;
  void quitIfIdle() override;

  // The office while attached, else null.
  word::Application *application() const { return app_.get(); }

private:
  word::Document &manual();
  QString showForViewing();

  word::OfficeOptions options_;
  std::unique_ptr<word::Application> app_;
  std::shared_ptr<word::Document> manual_;
  QString savedAs_; // the file the manual was saved as, or empty
};
