/*
 * Supplies the content summary option set to PartOptionsPage and places the page between Create4
 * and Create6.
 */
#include "toolkit/wizard/Create5.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create6.h"
#include "toolkit/wizard/Create4.h"

Create5 &Create5::instance() { return singleWindow<Create5>(); }

Create5::Create5() : PartOptionsPage(kContentSummaryOptions) {}

WizardPage *Create5::nextPage() { return &Create6::instance(); }

WizardPage *Create5::previousPage() { return &Create4::instance(); }
