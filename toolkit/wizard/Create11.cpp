#include "toolkit/wizard/Create11.h"

#include "common/SingleWindow.h"

Create11 &Create11::instance() { return singleWindow<Create11>(); }

Create11::Create11()
    : WizardPage(QStringLiteral("Create11"), QStringLiteral("User Defined Fields"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, /*endsGroup=*/false}) {}
