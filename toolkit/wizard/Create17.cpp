#include "toolkit/wizard/Create17.h"

#include "common/SingleWindow.h"

Create17 &Create17::instance() { return singleWindow<Create17>(); }

Create17::Create17()
    : WizardPage(QStringLiteral("Create17"), QStringLiteral("Document Control"),
                 {toolkit::Group::DocumentControl, /*opensGroup=*/true, /*endsGroup=*/true}) {}
