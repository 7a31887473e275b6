#pragma once
// The product catalogue: the installed Products (`Products`) and the
// Products made with the Toolkit (`Toolkit\Products`), read into two tables,
// and the rule by which a position in a product list names a Product.
//
// Every product list shows the installed Products first, then the Toolkit's,
// each in the order in which they were listed. A row whose ProductKey is
// empty names no Product and is left out, so the count is the number of
// Products offered and every position loads the Product its entry names.

#include <QString>
#include <QStringList>

#include "settings/Settings.h"

struct ProductLists {
  SettingsTable ProductTable;        // (display name, ProductKey) of the installed Products
  SettingsTable ToolkitProductTable; // the same for the Toolkit's Products
  int ProductCount = 0;              // entries of a product list, both kinds
  int ToolkitProductCount = 0;       // entries of the Toolkit's, listed last
  bool ToolkitProductsExist = false;

  // Number of installed entries (positions 0 .. installedCount() - 1).
  int installedCount() const { return ProductCount - ToolkitProductCount; }
  bool isValidPosition(int position) const { return position >= 0 && position < ProductCount; }
  // True when the position names a Product made with the Toolkit.
  bool isToolkit(int position) const;
  // The Product's path below the settings tree: <ProductKey> or
  // Toolkit\<ProductKey>; empty for a position that names no Product.
  QString productKeyPath(int position) const;
  QString displayName(int position) const;
  // Display names in list order.
  QStringList displayNames() const;
  // The position of the Product at that key path, or -1.
  int positionOf(const QString &productKeyPath) const;
};

// Reads both product lists from the settings tree.
ProductLists ReadProductLists();
