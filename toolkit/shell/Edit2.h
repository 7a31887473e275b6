#pragma once
// The edit menu of the Product chosen on Edit1.

#include "toolkit/shell/WizardPage.h"

class Edit2 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Edit2 &instance();

protected:
  Edit2();
};
