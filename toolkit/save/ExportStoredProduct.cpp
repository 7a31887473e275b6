#include "toolkit/save/ExportStoredProduct.h"

#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

SettingsTable rows(const QString &section) { return GetAllMachineSettings(tree::kApp, section); }

void writeRows(SettingsFileWriter &w, const SettingsTable &table) {
  for (const auto &row : table)
    w.valueLine(row.first, row.second);
}

bool keyExists(const QString &treePath) {
  reg::Key key;
  const bool found = reg::openKey(reg::Root::LocalMachine,
                                  QStringLiteral("Software\\") + tree::kApp + QLatin1Char('\\') + treePath,
                                  key) == reg::Status::Ok;
  reg::closeKey(key);
  return found;
}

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
  const QString &key = p.productKey;
  const QString path = tree::productKeyPath(key, p.isDeveloper);
  const QString listSection = p.isDeveloper ? tree::kToolkitProducts : tree::kProducts;
  const bool usable = tree::checkProductKey(key) == tree::ProductKeyProblem::None;
  const QString name = usable ? listedName(rows(listSection), p.displayName, key) : QString();
  if (!usable || name.isEmpty() || !keyExists(path)) {
    error = QStringLiteral("The Product \"%1\" cannot be found in the settings, so it was not exported.")
                .arg(p.displayName.isEmpty() ? key : p.displayName);
    return std::nullopt;
  }

  SettingsFileWriter w;
  w.keyHeader(listSection);
  w.valueLine(name, key);

  w.emptyLine();
  w.keyHeader(path);
  w.valueLine(tree::kCreationDate, GetMachineSetting(tree::kApp, path, tree::kCreationDate, QString()));

  w.emptyLine();
  w.keyHeader(sub(path, tree::kDependencies));

  w.emptyLine();
  w.keyHeader(sub(path, tree::kIndexTable));
  writeRows(w, rows(sub(path, tree::kIndexTable)));

  w.emptyLine();
  w.keyHeader(sub(path, tree::kMatrix));
  writeRows(w, rows(sub(path, tree::kMatrix)));

  w.emptyLine();
  w.keyHeader(sub(path, tree::kTopics));
  writeRows(w, rows(sub(path, tree::kTopics)));

  // Two empty lines before the options, unless an installed Product's own
  // Toolkit topics stand between.
  w.emptyLine();
  if (!p.isDeveloper) {
    const SettingsTable toolkitTopics = rows(sub(path, tree::kToolkitTopics));
    if (!toolkitTopics.isEmpty()) {
      w.keyHeader(sub(path, tree::kToolkit));
      w.emptyLine();
      w.keyHeader(sub(path, tree::kToolkitTopics));
      writeRows(w, toolkitTopics);
    }
  }

  w.emptyLine();
  w.keyHeader(sub(path, tree::kOptions));
  const QString options = sub(path, tree::kOptions);
  for (const auto &row : rows(options))
    if (!tree::isPathOption(row.first))
      w.valueLine(row.first, row.second);
  for (const QString &option : tree::pathOptionNames())
    w.valueLine(option, GetMachineSetting(tree::kApp, options, option, QString()));

  w.emptyLine();
  w.keyHeader(sub(path, tree::kSmartFields));
  writeRows(w, rows(sub(path, tree::kSmartFields)));

  w.emptyLine();
  w.emptyLine();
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
