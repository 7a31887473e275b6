#pragma once
// Wizard page Create8.

#include "toolkit/shell/WizardPage.h"

class Create8 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create8 &instance();

protected:
  Create8();
};
