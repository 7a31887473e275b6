/*
 * Opens the batch, runs checkNewProduct inside it, then writes the creation date, the list entry,
 * the topic tables, the options and the SmartFields, and commits last. A refusal returns before
 * the first write. The creation time is turned into text once, so the stored value and the one
 * handed back in the result are the same.
 */
#include "toolkit/save/SaveNewProduct.h"

#include <QDir>
#include <QSet>

#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "toolkit/save/ProductChecks.h"

namespace {


SaveResult refused(const Refusal &why) {
  SaveResult r;
  r.title = why.title;
  r.error = why.text;
  return r;
}

void save(const QString &section, const QString &name, const QString &text) {
  SaveMachineSetting(tree::kApp, section, name, text);
}

} // namespace

SaveResult SaveNewProduct(const NewProduct &product, const QDateTime &now) {
  // Composed up front because two failures share it: a batch that cannot be opened and a commit
  // that does not go through.
  const QString storeFailed =
      QStringLiteral("The Product \"%1\" was not saved: the settings store in %2 could not be written. Nothing was "
                     "changed.")
          .arg(product.productName, QDir::toNativeSeparators(reg::storeDirectory()));

  // The checks and the writes share one transaction, so nothing can come
  // between them.
  MachineSettingsBatch batch;
  if (!batch.ok())
    return refused({QStringLiteral("Product Not Saved"), storeFailed});
  if (const std::optional<Refusal> why = checkNewProduct(product))
    return refused(*why);

  const QString key = tree::productKeyPath(product.productKey, true);
  const QString creationTime = creationTimeText(now);
  save(key, tree::kCreationDate, creationTime);
  save(tree::kToolkitProducts, product.productName, product.productKey);

  const SettingsTable matrix = newProductMatrix(product);
  // The index k ties the tables together: matrix[k] must belong to topics[k], and the index table
  // stores k itself, counted from zero, so the third topic gets "2".
  for (int k = 0; k < product.topics.size(); ++k) {
    const NewProductTopic &topic = product.topics[k];
    save(tree::subkey(key, tree::kTopics), topic.name, topic.path);
    save(tree::subkey(key, tree::kIndexTable), topic.name, QString::number(k));
    save(tree::subkey(key, tree::kMatrix), matrix[k].first, matrix[k].second);
  }

  for (const auto &option : newProductOptions(product))
    save(tree::subkey(key, tree::kOptions), option.first, option.second);

  // The value names count from one: smartFields[0] is stored under the name for 1.
  for (int k = 0; k < product.smartFields.size(); ++k)
    save(tree::subkey(key, tree::kSmartFields), tree::smartFieldValueName(k + 1), product.smartFields[k]);

  SaveResult r;
  if (!batch.commit()) {
    r.title = QStringLiteral("Product Not Saved");
    r.error = storeFailed;
    return r;
  }
  r.ok = true;
  r.creationTime = creationTime;
  return r;
}
