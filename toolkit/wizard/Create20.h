#pragma once
// Wizard page Create20.

#include "toolkit/shell/WizardPage.h"

class Create20 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create20 &instance();

protected:
  Create20();
};
