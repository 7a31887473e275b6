#include "toolkit/wizard/Create15.h"

#include "common/SingleWindow.h"

Create15 &Create15::instance() { return singleWindow<Create15>(); }

Create15::Create15()
    : WizardPage(QStringLiteral("Create15"), QStringLiteral("User Defined Fields Options"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, /*endsGroup=*/false}) {}
