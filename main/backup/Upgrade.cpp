#include "main/backup/Upgrade.h"

#include <functional>

#include "common/ProductKey.h"
#include "common/SettingsBackup.h"
#include "main/backup/Backup.h"
#include "platform/registry/Import.h"
#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace {

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

QString userKeyPath(const QString &app, const QString &section) {
  return QStringLiteral("Software\\") + kUserSettingsStore + QLatin1Char('\\') + app +
         (section.isEmpty() ? QString() : QLatin1Char('\\') + section);
}

// A settings-file text between quotes as it stands in the file, read back
// from `pos` (on the opening quote); pos ends after the closing quote.
bool readQuoted(const QString &line, int &pos, QString &text) {
  text.clear();
  for (int i = pos + 1; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('"')) {
      pos = i + 1;
      return true;
    }
    if (c == QLatin1Char('\\') && i + 1 < line.size())
      ++i;
    text += line[i];
  }
  return false;
}

// The converted settings less every value line that would write an empty text
// over a text the tree holds. An old store that lacks a value, or holds it
// empty, reads it as empty, and the converted file writes it all the same
// (the path options of every listed Product, its CreationDate); such a line
// must not empty a Product that is in the tree today.
QByteArray withoutEmptyOverwrites(const SettingsFileWriter &converted) {
  static const QString header = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\") + tree::kApp + QLatin1Char('\\');
  QByteArray out;
  QString section;
  for (const QString &line : converted.lines()) {
    bool keep = true;
    if (line.startsWith(header) && line.endsWith(QLatin1Char(']'))) {
      section = line.mid(header.size(), line.size() - header.size() - 1);
    } else if (line.startsWith(QLatin1Char('"')) && line.endsWith(QLatin1String("=\"\""))) {
      int pos = 0;
      QString name;
      if (readQuoted(line, pos, name) && pos == line.size() - 3)
        keep = GetMachineSetting(tree::kApp, section, name, QString()).isEmpty();
    }
    if (keep) {
      out += line.toUtf8();
      out += "\r\n";
    }
  }
  return out;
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
};

BackupWords wordsOf(const OldSettingsStore &s) { return BackupWords{s.list, s.topics, s.toolkit}; }

QString shown(QString text) {
  for (QChar &c : text)
    if (c.category() == QChar::Other_Control)
      c = QLatin1Char(' ');
  return text;
}

// "Coffee and Tea" (product key "Coffee/Tea"): <reason>
QString leftBehindSentence(const ListedProduct &p, const QString &problem) {
  QStringList names;
  for (const SettingsValue &row : p.rows)
    names << QLatin1Char('"') + shown(row.name) + QLatin1Char('"');
  return QStringLiteral("%1 (%2product key \"%3\"): %4")
      .arg(names.join(QStringLiteral(", ")), p.installed ? QString() : QStringLiteral("Toolkit "), shown(p.key),
           problem);
}

// Removes from the old store what the carried Products' part of the file
// held, in one transaction: their values and list rows, then every key of
// theirs, and the store's list and own keys, that nothing is left in, each
// after its subkeys.
bool removeCarried(const OldSettingsStore &s, const Plan &plan, const std::function<bool(int)> &carried) {
  reg::Batch batch(reg::Root::CurrentUser);
  if (!batch.ok())
    return false;
  for (int i = 0; i < plan.lists.products.size(); ++i) {
    if (!carried(i))
      continue;
    const ListedProduct &p = plan.lists.products[i];
    const ProductSettings &kept = plan.settings[i];
    const QString &base = p.readPath;
    const QString toolkitTopics = sub(sub(base, s.toolkit), s.topics);
    removeValues(s.app, base, {SettingsValue(tree::kCreationDate, kept.creationDate)});
    removeValues(s.app, sub(base, tree::kIndexTable), kept.indexTable);
    removeValues(s.app, sub(base, tree::kMatrix), kept.matrix);
    removeValues(s.app, sub(base, s.topics), kept.topics);
    if (p.installed)
      removeValues(s.app, toolkitTopics, kept.toolkitTopics);
    removeValues(s.app, sub(base, tree::kOptions), kept.options);
    removeValues(s.app, sub(base, tree::kSmartFields), kept.smartFields);

    removeIfEmpty(s.app, sub(base, tree::kOptions));
    removeIfEmpty(s.app, sub(base, s.topics));
    removeIfEmpty(s.app, sub(base, tree::kSmartFields));
    removeIfEmpty(s.app, sub(base, tree::kIndexTable));
    removeIfEmpty(s.app, sub(base, tree::kMatrix));
    removeIfEmpty(s.app, sub(base, tree::kDependencies));
    if (p.installed) {
      removeIfEmpty(s.app, toolkitTopics);
      removeIfEmpty(s.app, sub(base, s.toolkit));
    }
    removeIfEmpty(s.app, base);
  }

  const QString toolkitList = sub(s.toolkit, s.list);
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
  const SettingsSource src = SettingsSource::perUser(store.app);
  const BackupWords words = wordsOf(store);
  const BackupLists lists = readBackupLists(src, words);
  for (const ListedProduct &p : lists.products)
    if (isUsableProductKey(p.key) && unwritableProduct(p, readListedProduct(src, words, p)).isEmpty())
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
  const BackupWords words = wordsOf(store);
  Plan plan;
  plan.lists = readBackupLists(src, words);
  bool anyCarried = false;
  for (const ListedProduct &p : plan.lists.products) {
    plan.settings.append(isUsableProductKey(p.key) ? readListedProduct(src, words, p) : ProductSettings());
    plan.problems.append(unwritableProduct(p, plan.settings.last()));
    if (plan.problems.last().isEmpty())
      anyCarried = true;
    else
      r.leftBehind << leftBehindSentence(p, plan.problems.last());
  }
  if (src.failed()) {
    r.error = stay + src.error();
    return r;
  }
  if (!anyCarried) {
    r.ok = true;
    return r;
  }
  const auto carried = [&plan](int product) { return plan.problems[product].isEmpty(); };

  const SettingsFileWriter converted = writeSettingsBackup(plan.lists, plan.settings, carried);
  if (!converted.ok()) {
    r.error = stay + converted.error();
    return r;
  }
  const reg::ImportResult imported = reg::importSettingsBytes(
      withoutEmptyOverwrites(converted), QStringLiteral("the converted settings of %1").arg(store.app));
  if (!imported.ok) {
    r.error = what + QStringLiteral(" were not carried over and stay in place: ") + imported.error;
    return r;
  }
  r.imported = true;

  if (!removeCarried(store, plan, carried) || oldSettingsExist(store)) {
    r.error = what + QStringLiteral(" were carried over but could not be removed from the per-user settings; they "
                                    "will be carried over again at the next start.");
    return r;
  }
  r.ok = true;
  return r;
}

bool OwnOlderSettingsExist() { return oldSettingsExist(ownOlderStore()); }
bool PreviousVersionSettingsExist() { return oldSettingsExist(previousGenerationStore()); }
CarryOverResult MigrateUserSettings() { return carryOverUserSettings(ownOlderStore()); }
CarryOverResult UpgradePreviousVersion() { return carryOverUserSettings(previousGenerationStore()); }
