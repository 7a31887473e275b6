#pragma once
// The second "Cover Page Options" page: the default cover page and what the
// end user may do with the cover page. Works in the mode of Create3 and, in
// edit mode, saves the ten cover page values of both pages.

#include "toolkit/shell/WizardPage.h"

class QCheckBox;
class QComboBox;
class QLabel;

class Create4 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create4 &instance();
  void init() override; // initThis4

  QLabel *Label3 = nullptr;
  // One entry per named cover page; each entry's data is its cover page's
  // number counted from 0, which is what is stored as DefaultCoverPage.
  QComboBox *DefaultCoverPage = nullptr;
  QCheckBox *AllowUseAlternateCoverPage = nullptr;
  QCheckBox *AllowNoCoverPage = nullptr;
  QCheckBox *DefaultCover = nullptr;

  // The cover page chosen as default, counted from 0 ("0" when none).
  // Editing a Product whose stored default names no listed cover page, no
  // entry is selected and the stored text is given back as it was.
  QString defaultCoverPageText() const;

protected:
  Create4();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool saveGroup() override;

private:
  QString storedCoverPage_; // edit mode: DefaultCoverPage as loaded
};
