#pragma once
// The product catalogue: the installed Products (`Products`) and the
// Products made with the Toolkit (`Toolkit\Products`), read into two tables,
// and the rule by which a position in a product list names a Product.
//
// Every product list shows the installed Products first, then the Toolkit's,
// each in the order in which they were listed. Counts are numbers of rows.
// Tovu offers only rows whose ProductKey is usable (common/ProductKey.h), so
// every position loads the Product its entry names; the Toolkit reads every
// row, so that an administrator can see and delete a broken one.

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
  // The ProductKey of a position's row as listed (empty for no position).
  QString productKey(int position) const;
  // True when the position's row names a usable key.
  bool isUsable(int position) const;
  // The Product's path below the settings tree: <ProductKey> or
  // Toolkit\<ProductKey>; empty for a position that names no usable key.
  QString productKeyPath(int position) const;
  QString displayName(int position) const;
  // Display names in list order.
  QStringList displayNames() const;
  // The position of the Product at that key path, or -1.
  int positionOf(const QString &productKeyPath) const;
};

// Which rows of the lists are read.
enum class ProductRows {
  Usable, // rows whose ProductKey is usable: the Products that can be loaded
  All,    // every row, also one whose key is empty or unusable
};

// Reads both product lists from the settings tree.
ProductLists ReadProductLists(ProductRows rows = ProductRows::Usable);
