/*
 * Places sections 4 and 5 between Create10 and Create12; both neighbours are fixed, whatever the
 * mode or the data entered.
 */
#include "toolkit/wizard/Create11.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create12.h"

Create11 &Create11::instance() { return singleWindow<Create11>(); }

Create11::Create11() : SectionsPage(QStringLiteral("Create11"), 4, 5, /*opensGroup=*/false) {}

WizardPage *Create11::nextPage() { return &Create12::instance(); }

WizardPage *Create11::previousPage() { return &Create10::instance(); }
