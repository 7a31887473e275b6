/*
 * Joins two product lists of the settings tree into one run of positions and answers what a
 * position names. ReadProductLists() fills both tables and their counts together, and the lookups
 * depend on those agreeing: isToolkit() splits the run at installedCount(), and productKey() and
 * displayName() choose table and row by its answer. Paths build on the key, and positionOf() goes
 * the other way by comparing paths.
 */
#include "common/ProductLists.h"

#include "common/ProductKey.h"
#include "settings/SettingsTree.h"

namespace {

SettingsTable read(const QString &section, ProductRows which) {
  SettingsTable rows = GetAllMachineSettings(tree::kApp, section);
  if (which == ProductRows::Usable)
    rows.removeIf([](const auto &row) { return !isUsableProductKey(row.second); });
  return rows;
}

} // namespace

bool ProductLists::isToolkit(int position) const {
  // With 5 entries, 2 of them the Toolkit's, installedCount() is 3: position 3 is row 0 of
  // ToolkitProductTable and position 5 is out of range.
  return ToolkitProductsExist && position >= installedCount() && position < ProductCount;
}

QString ProductLists::productKey(int position) const {
  if (!isValidPosition(position))
    return {};
  return isToolkit(position) ? ToolkitProductTable[position - installedCount()].second : ProductTable[position].second;
}

bool ProductLists::isUsable(int position) const { return isUsableProductKey(productKey(position)); }

QString ProductLists::productKeyPath(int position) const {
  if (!isUsable(position))
    return {};
  return tree::productKeyPath(productKey(position), isToolkit(position));
}

QString ProductLists::displayName(int position) const {
  if (!isValidPosition(position))
    return {};
  return isToolkit(position) ? ToolkitProductTable[position - installedCount()].first : ProductTable[position].first;
}

QStringList ProductLists::displayNames() const {
  QStringList names;
  for (int i = 0; i < ProductCount; ++i)
    names << displayName(i);
  return names;
}

int ProductLists::positionOf(const QString &path) const {
  // A row with no usable key has an empty path, so in a list read with ProductRows::All an empty
  // argument would match the first such row.
  if (path.isEmpty())
    return -1;
  for (int i = 0; i < ProductCount; ++i)
    if (productKeyPath(i).compare(path, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

ProductLists ReadProductLists(ProductRows rows) {
  ProductLists lists;
  lists.ProductTable = read(tree::kProducts, rows);
  lists.ToolkitProductTable = read(tree::kToolkitProducts, rows);
  lists.ToolkitProductsExist = !lists.ToolkitProductTable.isEmpty();
  lists.ToolkitProductCount = int(lists.ToolkitProductTable.size());
  // Must follow the Toolkit count: ProductCount covers both tables, and installedCount() subtracts
  // the Toolkit's rows from it.
  lists.ProductCount = int(lists.ProductTable.size()) + lists.ToolkitProductCount;
  return lists;
}
