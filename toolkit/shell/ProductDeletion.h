#pragma once
// Removing one Product from the settings tree: its entry in its product list
// and, when the entry names a usable key, that key with everything below it.
// All of it is one transaction: either the Product is gone whole, or nothing
// changed and the reason is given. An entry whose key is empty or unusable
// (common/ProductKey.h) loses its list value alone; no key is touched or
// descended into on its account. So does an entry whose settings another
// entry still names (two rows, in either list, naming one key path): the
// settings go with the last entry that names them.

#include <QString>

struct ProductDeletion {
  QString displayName;   // the value name of the entry in its list
  QString productKey;    // the entry's data, as listed
  bool madeWithToolkit = false; // listed in Toolkit\Products, stored under Toolkit\<key>
};

struct DeletionResult {
  bool ok = false;
  QString reason; // why nothing was deleted, for the administrator
};

DeletionResult deleteProduct(const ProductDeletion &product);
