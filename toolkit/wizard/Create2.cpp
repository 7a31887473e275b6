#include "toolkit/wizard/Create2.h"

#include "common/SingleWindow.h"

Create2 &Create2::instance() { return singleWindow<Create2>(); }

Create2::Create2()
    : WizardPage(QStringLiteral("Create2"), QStringLiteral("Initial Product Setup"),
                 {toolkit::Group::ProductSettings, /*opensGroup=*/true, /*endsGroup=*/true}) {}
