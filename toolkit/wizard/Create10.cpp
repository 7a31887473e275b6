#include "toolkit/wizard/Create10.h"

#include "common/SingleWindow.h"

Create10 &Create10::instance() { return singleWindow<Create10>(); }

Create10::Create10()
    : WizardPage(QStringLiteral("Create10"), QStringLiteral("User Defined Fields"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/true, /*endsGroup=*/false}) {}
