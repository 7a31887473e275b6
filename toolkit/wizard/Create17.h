#pragma once
// "Document Control": the Product's template, its default output document
// and whether the product title shows and may be changed. In create mode the
// page only holds the values for the save of the new Product; in edit mode
// its Next ("Finish") rewrites the four stored values.

#include "toolkit/shell/WizardPage.h"
#include "toolkit/wizard/DocumentControl.h"

class ImageButton;
class QCheckBox;
class QLineEdit;

namespace dialogs {
class FileDialog;
}

class Create17 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create17 &instance();

  // initThis17.
  void init() override;

  // The values as the page holds them.
  doccontrol::Values values() const;

  QLineEdit *TemplatePath = nullptr;
  QLineEdit *DefaultOutputFile = nullptr;
  QCheckBox *AllowChangeCourseName = nullptr;
  QCheckBox *ShowCourseName = nullptr;
  ImageButton *Browse1Btn = nullptr;
  ImageButton *Browse2Btn = nullptr;
  // Each Browse button has a dialog of its own, which remembers its own last
  // file: a template is never proposed as the output document or the reverse.
  dialogs::FileDialog *TemplateDialog = nullptr;
  dialogs::FileDialog *OutputDialog = nullptr;

protected:
  Create17();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool saveGroup() override;

private:
  doccontrol::Loaded loaded_;
};
