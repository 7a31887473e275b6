#include "toolkit/wizard/Create9.h"

#include "common/SingleWindow.h"

Create9 &Create9::instance() { return singleWindow<Create9>(); }

Create9::Create9()
    : WizardPage(QStringLiteral("Create9"), QStringLiteral("Topic Dependencies"),
                 {toolkit::Group::Dependencies, /*opensGroup=*/true, /*endsGroup=*/true}) {}
