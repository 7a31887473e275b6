#pragma once
// The first "Cover Page Options" page: up to three cover pages, each a
// document path and the name under which the end user picks it. Opens the
// "Cover Pages" edit group, which Create4 saves.

#include <array>

#include "settings/Settings.h"
#include "toolkit/shell/WizardPage.h"

class ImageButton;
class QLabel;
class QLineEdit;

namespace dialogs {
class FileDialog;
}

class Create3 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create3 &instance();
  void init() override; // initThis3

  QLineEdit *CoverPage1 = nullptr;
  QLineEdit *CoverPage2 = nullptr;
  QLineEdit *CoverPage3 = nullptr;
  QLineEdit *CoverPage1Name = nullptr;
  QLineEdit *CoverPage2Name = nullptr;
  QLineEdit *CoverPage3Name = nullptr;
  ImageButton *Browse1Btn = nullptr;
  ImageButton *Browse2Btn = nullptr;
  ImageButton *Browse3Btn = nullptr;
  dialogs::FileDialog *CommonDialog1 = nullptr;

  // Cover page n (1 to 3): its path and name boxes.
  QLineEdit *pathBox(int n) const { return paths_[n - 1]; }
  QLineEdit *nameBox(int n) const { return names_[n - 1]; }
  // Edit mode: the six values as stored, in the order CoverPage1 to 3, then
  // CoverPage1Name to 3.
  const std::array<StoredSetting, 6> &stored() const { return stored_; }

protected:
  Create3();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool checkNext() override;

private:
  std::array<QLineEdit *, 3> paths_{};
  std::array<QLineEdit *, 3> names_{};
  std::array<StoredSetting, 6> stored_;
};
