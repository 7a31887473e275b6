#pragma once
// Wizard page Create11.

#include "toolkit/shell/WizardPage.h"

class Create11 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create11 &instance();

protected:
  Create11();
};
