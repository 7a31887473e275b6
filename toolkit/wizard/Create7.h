/*
 * Leaves the page's behaviour to PartOptionsPage, adding its single instance and its neighbours.
 */
#pragma once
// The conclusion options page.

#include "toolkit/wizard/PartOptionsPage.h"

class Create7 : public PartOptionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create7 &instance();

protected:
  Create7();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
