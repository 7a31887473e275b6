#include "toolkit/save/ExportNewProduct.h"

#include "settings/SettingsTree.h"

namespace {

// The options in the order of this file: the save's order with
// DefaultSmartFields moved up behind DefaultTOC.
SettingsTable exportOrder(SettingsTable options) {
  const auto at = [&options](const QString &name) {
    for (int i = 0; i < options.size(); ++i)
      if (options[i].first == name)
        return i;
    return -1;
  };
  const auto smartFields = options.takeAt(at(QStringLiteral("DefaultSmartFields")));
  options.insert(at(QStringLiteral("DefaultTOC")) + 1, smartFields);
  return options;
}

// Rows of one key, each text in the form the save stores it.
SettingsValues savedForm(const QString &treePath, const SettingsTable &rows) {
  SettingsValues out;
  out.reserve(rows.size());
  for (const auto &row : rows)
    out.append(SettingsValue(row.first, SettingsData::saved(treePath, row.first, row.second)));
  return out;
}

} // namespace

SettingsFileWriter composeNewProductExport(const NewProduct &p, const QString &creationTime) {
  SettingsFileWriter w;
  w.keyHeader(tree::kToolkitProducts);
  w.valueLine(SettingsValue(p.productName, SettingsData::saved(tree::kToolkitProducts, p.productName, p.productKey)));

  // Every value in the form the save stores it (SettingsData::saved), so
  // that the file loads as the Product the save wrote.
  ProductSettings blocks;
  const QString path = tree::productKeyPath(p.productKey, true);
  blocks.treePath = path;
  blocks.creationDate = SettingsData::saved(path, tree::kCreationDate, creationTime);
  SettingsTable indexTable, topics, smartFields;
  for (int k = 0; k < p.topics.size(); ++k) {
    indexTable.append({p.topics[k].name, QString::number(k)});
    topics.append({p.topics[k].name, p.topics[k].path});
  }
  for (int k = 0; k < p.smartFields.size(); ++k)
    smartFields.append({tree::smartFieldValueName(k + 1), p.smartFields[k]});
  blocks.indexTable = savedForm(tree::subkey(path, tree::kIndexTable), indexTable);
  blocks.matrix = savedForm(tree::subkey(path, tree::kMatrix), newProductMatrix(p));
  blocks.topics = savedForm(tree::subkey(path, tree::kTopics), topics);
  blocks.options = savedForm(tree::subkey(path, tree::kOptions), exportOrder(newProductOptions(p)));
  blocks.smartFields = savedForm(tree::subkey(path, tree::kSmartFields), smartFields);
  writeProductBlocks(w, blocks, ProductLayout{.toolkitTopicsSlot = false});

  w.emptyLines(2);
  return w;
}

WriteResult ExportNewProduct(const QString &file, const NewProduct &product, const QString &creationTime) {
  return composeNewProductExport(product, creationTime).save(file);
}
