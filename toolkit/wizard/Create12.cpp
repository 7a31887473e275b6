/*
 * Places sections 6 to 8 between Create11 and Create13, and passes opensGroup as false because
 * Create10 holds the group's flag.
 */
#include "toolkit/wizard/Create12.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create13.h"

Create12 &Create12::instance() { return singleWindow<Create12>(); }

Create12::Create12() : SectionsPage(QStringLiteral("Create12"), 6, 8, /*opensGroup=*/false) {}

WizardPage *Create12::nextPage() { return &Create13::instance(); }

WizardPage *Create12::previousPage() { return &Create11::instance(); }
