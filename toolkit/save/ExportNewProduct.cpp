#include "toolkit/save/ExportNewProduct.h"

namespace {

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

// The options in the order of this file: the save's order with
// DefaultSmartFields moved up behind DefaultTOC.
NamedValues exportOrder(NamedValues options) {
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
  const QString key = tree::productKeyPath(p.productKey, true);

  w.keyHeader(tree::kToolkitProducts);
  w.valueLine(p.productName, p.productKey);

  w.emptyLine();
  w.keyHeader(key);
  w.valueLine(tree::kCreationDate, creationTime);

  w.emptyLine();
  w.keyHeader(sub(key, tree::kDependencies));

  w.emptyLine();
  w.keyHeader(sub(key, tree::kIndexTable));
  for (int k = 0; k < p.topics.size(); ++k)
    w.valueLine(p.topics[k].name, QString::number(k));

  w.emptyLine();
  w.keyHeader(sub(key, tree::kMatrix));
  for (const auto &row : newProductMatrix(p))
    w.valueLine(row.first, row.second);

  w.emptyLine();
  w.keyHeader(sub(key, tree::kTopics));
  for (const NewProductTopic &topic : p.topics)
    w.valueLine(topic.name, topic.path);

  w.emptyLine();
  w.keyHeader(sub(key, tree::kOptions));
  for (const auto &option : exportOrder(newProductOptions(p)))
    w.valueLine(option.first, option.second);

  w.emptyLine();
  w.keyHeader(sub(key, tree::kSmartFields));
  for (int k = 0; k < p.smartFields.size(); ++k)
    w.valueLine(tree::smartFieldValueName(k + 1), p.smartFields[k]);

  w.emptyLine();
  w.emptyLine();
  return w;
}

WriteResult ExportNewProduct(const QString &file, const NewProduct &product, const QString &creationTime) {
  return composeNewProductExport(product, creationTime).save(file);
}
