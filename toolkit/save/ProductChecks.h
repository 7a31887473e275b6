#pragma once
// The checks a new Product passes once more just before it is saved.

#include <QString>
#include <optional>

#include "toolkit/save/NewProduct.h"

// Why a Product is refused: a message box's title and sentence.
struct Refusal {
  QString title;
  QString text;
};

// The first check the Product fails against the settings tree as it stands,
// in the order of the wizard's pages; no value when it passes.
std::optional<Refusal> checkNewProduct(const NewProduct &product);
