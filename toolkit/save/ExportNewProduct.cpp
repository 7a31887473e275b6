#include "toolkit/save/ExportNewProduct.h"

#include "settings/cRegistry.h"

namespace {

// A document path (a topic's, a path option's or the output name) as the
// save stores it: an expandable text when it holds an environment reference.
SettingsData pathData(const QString &path) {
  SettingsData d(path);
  if (cRegistry::textType(path) == cRegistry::REG_EXPAND_SZ)
    d.type = reg::TypeExpandSz;
  return d;
}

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

} // namespace

SettingsFileWriter composeNewProductExport(const NewProduct &p, const QString &creationTime) {
  SettingsFileWriter w;
  w.keyHeader(tree::kToolkitProducts);
  w.valueLine(p.productName, p.productKey);

  ProductSettings blocks;
  blocks.treePath = tree::productKeyPath(p.productKey, true);
  blocks.creationDate = creationTime;
  for (int k = 0; k < p.topics.size(); ++k) {
    blocks.indexTable.append({p.topics[k].name, QString::number(k)});
    blocks.topics.append({p.topics[k].name, pathData(p.topics[k].path)});
  }
  blocks.matrix = newProductMatrix(p);
  blocks.options = exportOrder(newProductOptions(p));
  for (SettingsValue &option : blocks.options)
    if (tree::isPathOption(option.name))
      option.data = pathData(option.data.text);
  for (int k = 0; k < p.smartFields.size(); ++k)
    blocks.smartFields.append({tree::smartFieldValueName(k + 1), p.smartFields[k]});
  writeProductBlocks(w, blocks, ProductLayout{.toolkitTopicsSlot = false});

  w.emptyLines(2);
  return w;
}

WriteResult ExportNewProduct(const QString &file, const NewProduct &product, const QString &creationTime) {
  return composeNewProductExport(product, creationTime).save(file);
}
