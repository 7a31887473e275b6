#pragma once
// Wizard page Create18.

#include "toolkit/shell/WizardPage.h"

class Create18 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create18 &instance();

protected:
  Create18();
};
