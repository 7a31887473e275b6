#pragma once
// "User Defined Fields Options": "Allow User To Disable:" (AllowNoUserDefined1 to 10).

#include "toolkit/wizard/SectionFlagsPage.h"

class Create14 : public SectionFlagsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create14 &instance();

protected:
  Create14();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
