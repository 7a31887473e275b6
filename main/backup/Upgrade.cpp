#include "main/backup/Upgrade.h"

#include "common/ProductKey.h"
#include "common/SettingsBackup.h"
#include "platform/registry/Import.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SettingsLine.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {


QString userKeyPath(const QString &app, const QString &section) {
  return SettingsKeyPath(SettingsArea::User, app, section);
}

// Deletes the named values of a per-user key.
void removeValues(const QString &app, const QString &section, const SettingsValues &values) {
  reg::Key key;
  if (values.isEmpty() || reg::openKey(reg::Root::CurrentUser, userKeyPath(app, section), key) != reg::Status::Ok)
    return;
  for (const SettingsValue &v : values)
    reg::deleteValue(key, v.name);
  reg::closeKey(key);
}

// Deletes a per-user key (the app's own key for an empty section) when
// nothing is left in it: no value and no subkey.
void removeIfEmpty(const QString &app, const QString &section) {
  const QString path = userKeyPath(app, section);
  reg::Key key;
  if (reg::openKey(reg::Root::CurrentUser, path, key) != reg::Status::Ok)
    return;
  QString name;
  const bool empty = reg::enumValue(key, 0, name) == reg::Status::NoMoreItems &&
                     reg::enumKey(key, 0, name) == reg::Status::NoMoreItems;
  reg::closeKey(key);
  if (empty)
    reg::deleteKey(reg::Root::CurrentUser, path);
}

// One store read for a carry-over: its listed Products, the keys of each and
// whether each can be carried whole (why not, where it cannot).
struct Plan {
  BackupLists lists;
  QList<ProductSettings> settings;
  QStringList problems; // per Product, empty where it can be carried
  bool carried(int product) const { return problems[product].isEmpty(); }
};

BackupWords wordsOf(const OldSettingsStore &s) { return BackupWords{s.list, s.topics, s.toolkit}; }

Plan readPlan(const SettingsSource &src, const OldSettingsStore &store) {
  const BackupWords words = wordsOf(store);
  Plan plan;
  plan.lists = readBackupLists(src, words);
  for (const ListedProduct &p : plan.lists.products) {
    plan.settings.append(isUsableProductKey(p.key) ? readListedProduct(src, words, p) : ProductSettings());
    plan.problems.append(unwritableProduct(p, plan.settings.last()));
  }
  return plan;
}

// The settings file of the Products the plan carries. An old store reads a
// value it lacks as empty, and the file writes CreationDate and every path
// option of a Product all the same: a value that holds nothing, whatever its
// type (an empty text, plain or expandable, no bytes), is left out where the
// tree holds a filled value of that name, so that it never empties a Product
// that is in the tree today.
SettingsFileWriter convert(const Plan &plan) {
  const SettingsSource tree = SettingsSource::machine(tree::kApp);
  return writeSettingsBackup(
      plan.lists, plan.settings, [&plan](int product) { return plan.carried(product); },
      [tree](const QString &treePath, const SettingsValue &v) {
        return !v.data.isEmpty() || tree.data(treePath, v.name).isEmpty();
      });
}

// Removes from the old store what the carried Products' part of the file
// held, in one transaction: their values and list rows, then every key of
// theirs, and the store's list and own keys, that nothing is left in, each
// after its subkeys.
bool removeCarried(const OldSettingsStore &s, const Plan &plan) {
  const auto carried = [&plan](int product) { return plan.carried(product); };
  reg::Batch batch(reg::Root::CurrentUser);
  if (!batch.ok())
    return false;
  for (int i = 0; i < plan.lists.products.size(); ++i) {
    if (!carried(i))
      continue;
    const ListedProduct &p = plan.lists.products[i];
    const ProductSettings &kept = plan.settings[i];
    const QString &base = p.readPath;
    const QString toolkitTopics = tree::subkey(tree::subkey(base, s.toolkit), s.topics);
    removeValues(s.app, base, {SettingsValue(tree::kCreationDate, kept.creationDate)});
    removeValues(s.app, tree::subkey(base, tree::kIndexTable), kept.indexTable);
    removeValues(s.app, tree::subkey(base, tree::kMatrix), kept.matrix);
    removeValues(s.app, tree::subkey(base, s.topics), kept.topics);
    if (p.installed)
      removeValues(s.app, toolkitTopics, kept.toolkitTopics);
    removeValues(s.app, tree::subkey(base, tree::kOptions), kept.options);
    removeValues(s.app, tree::subkey(base, tree::kSmartFields), kept.smartFields);

    removeIfEmpty(s.app, tree::subkey(base, tree::kOptions));
    removeIfEmpty(s.app, tree::subkey(base, s.topics));
    removeIfEmpty(s.app, tree::subkey(base, tree::kSmartFields));
    removeIfEmpty(s.app, tree::subkey(base, tree::kIndexTable));
    removeIfEmpty(s.app, tree::subkey(base, tree::kMatrix));
    removeIfEmpty(s.app, tree::subkey(base, tree::kDependencies));
    if (p.installed) {
      removeIfEmpty(s.app, toolkitTopics);
      removeIfEmpty(s.app, tree::subkey(base, s.toolkit));
    }
    removeIfEmpty(s.app, base);
  }

  const QString toolkitList = tree::subkey(s.toolkit, s.list);
  const auto removeRows = [&](const QString &section, const QList<BackupLists::Row> &rows) {
    SettingsValues gone;
    for (const BackupLists::Row &row : rows)
      if (carried(row.product))
        gone.append(row.value);
    removeValues(s.app, section, gone);
  };
  removeRows(s.list, plan.lists.installed);
  removeRows(toolkitList, plan.lists.toolkit);
  removeIfEmpty(s.app, toolkitList);
  removeIfEmpty(s.app, s.toolkit);
  removeIfEmpty(s.app, s.list);
  removeIfEmpty(s.app, QString());
  return batch.commit();
}

} // namespace

const OldSettingsStore &ownOlderStore() {
  static const OldSettingsStore s{tree::kApp, tree::kProducts, tree::kTopics, tree::kToolkit};
  return s;
}

const OldSettingsStore &previousGenerationStore() {
  static const OldSettingsStore s{QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Modules"),
                                  QStringLiteral("Developer")};
  return s;
}

bool oldSettingsExist(const OldSettingsStore &store) {
  const Plan plan = readPlan(SettingsSource::perUser(store.app), store);
  for (int i = 0; i < plan.lists.products.size(); ++i)
    if (plan.carried(i))
      return true;
  return false;
}

QString CarryOverResult::message() const {
  if (!error.isEmpty() || leftBehind.isEmpty())
    return error;
  return QStringLiteral("These Products of the earlier version (%1) were not carried over; they stay in its "
                        "settings as they were:\n\n")
             .arg(app) +
         leftBehind.join(QLatin1Char('\n'));
}

CarryOverResult carryOverUserSettings(const OldSettingsStore &store) {
  CarryOverResult r;
  r.app = store.app;
  const QString what = QStringLiteral("The settings of the earlier version (%1)").arg(store.app);
  const QString stay = what + QStringLiteral(" were not carried over and stay in place. ");

  const SettingsSource src = SettingsSource::perUser(store.app);
  if (!src.readable()) {
    r.error = stay + src.error();
    return r;
  }
  const Plan plan = readPlan(src, store);
  bool anyCarried = false;
  for (int i = 0; i < plan.lists.products.size(); ++i) {
    if (plan.carried(i))
      anyCarried = true;
    else
      r.leftBehind << describeListedProduct(plan.lists.products[i], plan.problems[i]);
  }
  if (src.failed()) {
    r.error = stay + src.error();
    return r;
  }
  if (!anyCarried) {
    r.ok = true;
    return r;
  }

  const SettingsFileWriter converted = convert(plan);
  if (!converted.ok()) {
    r.error = stay + converted.error();
    return r;
  }
  const reg::ImportResult imported =
      reg::importSettingsBytes(converted.bytes(), QStringLiteral("the converted settings of ") + store.app);
  if (!imported.ok) {
    r.error = what + QStringLiteral(" were not carried over and stay in place: ") + imported.error;
    return r;
  }
  r.imported = true;

  if (!removeCarried(store, plan) || oldSettingsExist(store)) {
    r.error = what + QStringLiteral(" were carried over but could not be removed from the per-user settings; they "
                                    "will be carried over again at the next start.");
    return r;
  }
  r.ok = true;
  return r;
}

SettingsFileWriter convertedSettings(const OldSettingsStore &store) {
  const SettingsSource src = SettingsSource::perUser(store.app);
  if (!src.readable()) {
    SettingsFileWriter w;
    w.fail(src.error());
    return w;
  }
  return convert(readPlan(src, store));
}

bool OwnOlderSettingsExist() { return oldSettingsExist(ownOlderStore()); }
bool PreviousVersionSettingsExist() { return oldSettingsExist(previousGenerationStore()); }
CarryOverResult MigrateUserSettings() { return carryOverUserSettings(ownOlderStore()); }
CarryOverResult UpgradePreviousVersion() { return carryOverUserSettings(previousGenerationStore()); }
