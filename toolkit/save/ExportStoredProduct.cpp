#include "toolkit/save/ExportStoredProduct.h"

#include "common/SettingsBackup.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

// The name the Product is listed under: the name it was chosen by when the
// list still gives it this key, else the name the list gives the key now
// (the Product may have been renamed since), else the name it was chosen by.
QString listedName(const SettingsTable &list, const QString &chosenName, const QString &key) {
  for (const auto &row : list)
    if (row.first.compare(chosenName, Qt::CaseInsensitive) == 0 && row.second.compare(key, Qt::CaseInsensitive) == 0)
      return row.first;
  for (const auto &row : list)
    if (row.second.compare(key, Qt::CaseInsensitive) == 0)
      return row.first;
  return chosenName;
}

} // namespace

std::optional<SettingsFileWriter> composeStoredProductExport(const StoredProductRef &p, QString &error) {
  reg::ReadScope snapshot(reg::Root::LocalMachine);
  const SettingsSource store = SettingsSource::machine(tree::kApp);
  if (!store.readable()) {
    error = store.error();
    return std::nullopt;
  }
  const QString &key = p.productKey;
  const QString path = tree::productKeyPath(key, p.isDeveloper);
  const QString listSection = p.isDeveloper ? tree::kToolkitProducts : tree::kProducts;
  const bool usable = tree::checkProductKey(key) == tree::ProductKeyProblem::None;
  const QString name = usable ? listedName(store.rows(listSection), p.displayName, key) : QString();
  if (name.isEmpty() || !MachineKeyExists(tree::kApp, path)) {
    error = QStringLiteral("The Product \"%1\" cannot be found in the settings, so it was not exported.")
                .arg(p.displayName.isEmpty() ? key : p.displayName);
    return std::nullopt;
  }

  SettingsFileWriter w;
  w.keyHeader(listSection);
  w.valueLine(name, key);

  // Read as the backup reads it, every value with its stored type.
  const ProductSettings blocks =
      readListedProduct(store, BackupWords{tree::kProducts, tree::kTopics, tree::kToolkit},
                        ListedProduct{key, !p.isDeveloper, path, {}});
  // A Product made with the Toolkit keeps the empty slot too: two empty lines
  // before its options.
  writeProductBlocks(w, blocks, ProductLayout{.toolkitTopicsSlot = true});

  w.emptyLines(2);
  // A read the store failed would leave values out: write nothing then.
  if (store.failed())
    w.fail(store.error());
  return w;
}

WriteResult ExportStoredProduct(const QString &file, const StoredProductRef &product) {
  QString error;
  const std::optional<SettingsFileWriter> w = composeStoredProductExport(product, error);
  if (!w) {
    WriteResult r;
    r.error = error;
    return r;
  }
  return w->save(file);
}
