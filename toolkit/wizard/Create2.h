#pragma once
// The product setup page "Initial Product Setup": a Product's display name,
// its key and its default product title. Creating a Product, typing the name
// fills the key; editing one, the key is fixed and Finish renames the
// Product's list entry and stores the title.

#include "settings/Settings.h"
#include "toolkit/shell/WizardPage.h"

class QLabel;
class QLineEdit;

class Create2 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create2 &instance();
  void init() override; // initThis2

  QLabel *Label3 = nullptr;
  QLabel *Label4 = nullptr;
  QLabel *Label5 = nullptr;
  QLineEdit *ProductName = nullptr;
  QLineEdit *ProductKey = nullptr;
  QLineEdit *DefaultCourseName = nullptr;

protected:
  Create2();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool checkNext() override;
  bool saveGroup() override;

private:
  StoredSetting storedCourseName_; // edit mode: the title as stored
};
