#include "toolkit/wizard/Create8.h"

#include "common/SingleWindow.h"

Create8 &Create8::instance() { return singleWindow<Create8>(); }

Create8::Create8()
    : WizardPage(QStringLiteral("Create8"), QStringLiteral("Topics"),
                 {toolkit::Group::Topics, /*opensGroup=*/true, /*endsGroup=*/true}) {}
