/*
 * Supplies the conclusion option set to PartOptionsPage and places the page between Create6 and
 * Create8.
 */
#include "toolkit/wizard/Create7.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create6.h"

Create7 &Create7::instance() { return singleWindow<Create7>(); }

Create7::Create7() : PartOptionsPage(kConclusionOptions) {}

WizardPage *Create7::nextPage() { return &Create8::instance(); }

WizardPage *Create7::previousPage() { return &Create6::instance(); }
