#pragma once
// Reads the new Product from the wizard's pages: each control by its name on
// the page that holds it (Create2.ProductKey, Create14.AllowNoUserDefined3,
// ...), in the state its page left it, and the topic list, prerequisites and
// SmartFields from the pages' public members.

#include <QStringList>

#include "toolkit/save/NewProduct.h"

// `missing` receives "Page.Control" for every control that could not be
// found; a complete wizard has none.
NewProduct readWizardProduct(QStringList *missing = nullptr);
