#pragma once
// The table of contents options page.

#include "toolkit/wizard/PartOptionsPage.h"

class Create6 : public PartOptionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create6 &instance();

protected:
  Create6();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
