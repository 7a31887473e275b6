#include "common/ProductLists.h"

#include "settings/SettingsTree.h"

namespace {

SettingsTable offered(const SettingsTable &rows) {
  SettingsTable out;
  for (const auto &row : rows)
    if (!row.second.isEmpty())
      out.append(row);
  return out;
}

} // namespace

bool ProductLists::isToolkit(int position) const {
  return ToolkitProductsExist && position >= installedCount() && position < ProductCount;
}

QString ProductLists::productKeyPath(int position) const {
  if (!isValidPosition(position))
    return {};
  if (isToolkit(position))
    return tree::productKeyPath(ToolkitProductTable[position - installedCount()].second, true);
  return tree::productKeyPath(ProductTable[position].second, false);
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
  for (int i = 0; i < ProductCount; ++i)
    if (productKeyPath(i).compare(path, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

ProductLists ReadProductLists() {
  ProductLists lists;
  lists.ProductTable = offered(GetAllMachineSettings(tree::kApp, tree::kProducts));
  lists.ToolkitProductTable = offered(GetAllMachineSettings(tree::kApp, tree::kToolkitProducts));
  lists.ToolkitProductsExist = !lists.ToolkitProductTable.isEmpty();
  lists.ToolkitProductCount = int(lists.ToolkitProductTable.size());
  lists.ProductCount = int(lists.ProductTable.size()) + lists.ToolkitProductCount;
  return lists;
}
