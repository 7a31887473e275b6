/*
 * Deletes a Product inside one reg::Batch. deleteProduct first asks sharedWithAnotherRow whether
 * another entry needs the same settings, removes them with deleteSubtree if not, then takes the
 * entry out of its list and commits. Each failure returns before the commit, with a sentence part
 * made by describe or by the settings reader. The helpers count a key or value that is already
 * missing as success, so an entry whose settings are gone can still be removed.
 */
#include "toolkit/shell/ProductDeletion.h"

#include <QStringList>

#include "common/ProductKey.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

// The reg calls need the path from the root key, while tree::productKeyPath starts below the tree;
// this prefix joins the two.
const QString kTreeRoot = SettingsKeyPath(SettingsArea::Machine, tree::kApp, QString());


QString describe(reg::Status status) {
  switch (status) {
  case reg::Status::Busy:
    return QStringLiteral("another program kept the settings store busy");
  case reg::Status::Failed:
    return QStringLiteral("the settings store could not be written");
  case reg::Status::HasSubkeys:
    return QStringLiteral("a key of the Product still had subkeys");
  default:
    return QStringLiteral("the settings store refused the change (error %1)").arg(int(status));
  }
}

// Deletes `path` and every key below it, deepest first. A missing key is
// already gone.
reg::Status deleteSubtree(const QString &path) {
  reg::Key key;
  reg::Status s = reg::openKey(reg::Root::LocalMachine, path, key);
  if (s == reg::Status::NotFound)
    return reg::Status::Ok;
  if (s != reg::Status::Ok)
    return s;
  QStringList children;
  QString name;
  // All child names are collected and the key is closed before anything is deleted: deleting while
  // counting by index would shift the remaining children and skip some.
  for (uint32_t i = 0; (s = reg::enumKey(key, i, name)) == reg::Status::Ok; ++i)
    children << name;
  reg::closeKey(key);
  // NoMoreItems is the normal end of the loop; any other status means the children are not fully
  // known, so nothing at this level is deleted.
  if (s != reg::Status::NoMoreItems)
    return s;
  for (const QString &child : children)
    if (const reg::Status cs = deleteSubtree(tree::subkey(path, child)); cs != reg::Status::Ok)
      return cs;
  s = reg::deleteKey(reg::Root::LocalMachine, path);
  return s == reg::Status::NotFound ? reg::Status::Ok : s;
}

reg::Status deleteListValue(const QString &list, const QString &displayName) {
  reg::Key key;
  reg::Status s = reg::openKey(reg::Root::LocalMachine, tree::subkey(kTreeRoot, list), key);
  if (s == reg::Status::NotFound)
    return reg::Status::Ok;
  if (s != reg::Status::Ok)
    return s;
  s = reg::deleteValue(key, displayName);
  reg::closeKey(key);
  return s == reg::Status::NotFound ? reg::Status::Ok : s;
}

// Whether a list row other than the one being deleted names the settings at
// `path` (below the tree), read inside the deletion's transaction. Key names
// compare without letter case, as the store compares them.
bool sharedWithAnotherRow(const ProductDeletion &p, const QString &path, QString &error) {
  for (const bool toolkitList : {false, true}) {
    SettingsTable rows;
    if (!ReadAllSettings(SettingsArea::Machine, tree::kApp, toolkitList ? tree::kToolkitProducts : tree::kProducts, rows,
                         error))
      return false;
    for (const auto &row : rows) {
      // Both the list and the name must match, since the same name in the other list is a
      // different row.
      if (toolkitList == p.madeWithToolkit && row.first.compare(p.displayName, Qt::CaseInsensitive) == 0)
        continue; // the row being deleted
      if (isUsableProductKey(row.second) &&
          tree::productKeyPath(row.second, toolkitList).compare(path, Qt::CaseInsensitive) == 0)
        return true;
    }
  }
  return false;
}

} // namespace

DeletionResult deleteProduct(const ProductDeletion &p) {
  reg::Batch batch(reg::Root::LocalMachine);
  if (!batch.ok())
    return {false, describe(batch.status())};
  if (isUsableProductKey(p.productKey)) {
    const QString keyPath = tree::productKeyPath(p.productKey, p.madeWithToolkit);
    QString error;
    const bool shared = sharedWithAnotherRow(p, keyPath, error);
    if (!error.isEmpty()) {
      if (error.endsWith(QLatin1Char('.')))
        error.chop(1); // the reason is shown inside a sentence
      return {false, error};
    }
    // Settings that another entry still names stay; the list value below is removed either way.
    if (!shared)
      if (const reg::Status s = deleteSubtree(tree::subkey(kTreeRoot, keyPath)); s != reg::Status::Ok)
        return {false, describe(s)};
  }
  if (const reg::Status s = deleteListValue(p.madeWithToolkit ? tree::kToolkitProducts : tree::kProducts, p.displayName);
      s != reg::Status::Ok)
    return {false, describe(s)};
  // A failed commit can leave the batch's status at Ok; it is then reported as Failed, so that the
  // reason does not come from the text for unlisted statuses.
  if (!batch.commit())
    return {false, describe(batch.status() == reg::Status::Ok ? reg::Status::Failed : batch.status())};
  return {true, {}};
}
