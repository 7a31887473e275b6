#include "toolkit/wizard/Create6.h"

#include "common/SingleWindow.h"

Create6 &Create6::instance() { return singleWindow<Create6>(); }

Create6::Create6()
    : WizardPage(QStringLiteral("Create6"), QStringLiteral("Table of Contents Options"),
                 {toolkit::Group::TableOfContents, /*opensGroup=*/true, /*endsGroup=*/true}) {}
