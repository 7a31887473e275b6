/*
 * Adds only a single instance and the two neighbouring pages to what PartOptionsPage provides.
 */
#pragma once
// The content summary options page.

#include "toolkit/wizard/PartOptionsPage.h"

class Create5 : public PartOptionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create5 &instance();

protected:
  Create5();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
