#pragma once
// The checks of the product setup page, in the order they run; the first
// that fails names its message box.
//
//  1. an empty key: "Invalid Product Key";
//  2. an empty name, or one longer than the store takes for a value name:
//     "Invalid Product Name";
//  3. (new Product) a key that cannot name a settings key: "Invalid Product
//     Key" with the reason;
//  4. (new Product) a key in use, by an installed Product (its key has a
//     CreationDate) or by a Product made with the Toolkit (a key
//     Toolkit\<key> exists), in any letter case: the key box is emptied and
//     "Sorry - this Product key already exists. ..." shown;
//  5. a name that another Product already has in the list the Product goes
//     into (Toolkit\Products for a new Product; its own list when edited),
//     in any letter case: "Invalid Product Name". The same name in the other
//     list is allowed.
//
// Blanks count as text; nothing is trimmed.

#include <QString>

struct ProductSetupInput {
  bool edit = false;
  QString productKey;
  QString productName;
  // Edit mode: the Product's list (true: Toolkit\Products) and the name its
  // entry has there now.
  bool isDeveloper = false;
  QString currentName;
};

struct ProductSetupRefusal {
  bool refused = false;
  QString title;
  QString text;
  bool clearKey = false; // the key box is emptied before the message shows
};

ProductSetupRefusal checkProductSetup(const ProductSetupInput &input);

// The sentence of a page that refuses a typed name the settings store cannot
// hold (`why` as reg::valueNameProblem gives it); `what` names the name, as
// in "Product name".
QString unstorableName(const QString &what, const QString &why);
