#pragma once
// "User Defined Fields Options": "Selected By Default:" (DefaultUserDef1 to 10).

#include "toolkit/wizard/SectionFlagsPage.h"

class Create15 : public SectionFlagsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create15 &instance();

protected:
  Create15();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
