/*
 * Supplies the table of contents option set to PartOptionsPage and places the page between Create5
 * and Create7.
 */
#include "toolkit/wizard/Create6.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create7.h"
#include "toolkit/wizard/Create5.h"

Create6 &Create6::instance() { return singleWindow<Create6>(); }

Create6::Create6() : PartOptionsPage(kTableOfContentsOptions) {}

WizardPage *Create6::nextPage() { return &Create7::instance(); }

WizardPage *Create6::previousPage() { return &Create5::instance(); }
