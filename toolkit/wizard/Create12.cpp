#include "toolkit/wizard/Create12.h"

#include "common/SingleWindow.h"

Create12 &Create12::instance() { return singleWindow<Create12>(); }

Create12::Create12()
    : WizardPage(QStringLiteral("Create12"), QStringLiteral("User Defined Fields"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, /*endsGroup=*/false}) {}
