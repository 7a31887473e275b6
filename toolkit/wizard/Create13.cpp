#include "toolkit/wizard/Create13.h"

#include "common/SingleWindow.h"

Create13 &Create13::instance() { return singleWindow<Create13>(); }

Create13::Create13()
    : WizardPage(QStringLiteral("Create13"), QStringLiteral("User Defined Fields"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, /*endsGroup=*/false}) {}
