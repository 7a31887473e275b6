#include "main/backup/Upgrade.h"

#include "common/ProductKey.h"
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

// Deletes every value of a per-user key, the unnamed one included. The start-up
// test reads the product lists, so once their values are gone the carry-over
// does not come back, even where a list key itself has to stay because a key
// below it is unknown to the layout.
void removeValues(const QString &app, const QString &section) {
  reg::Key key;
  if (reg::openKey(reg::Root::CurrentUser, userKeyPath(app, section), key) != reg::Status::Ok)
    return;
  QStringList names;
  QString name;
  for (uint32_t i = 0; reg::enumValue(key, i, name) == reg::Status::Ok; ++i)
    names << name;
  for (const QString &n : names)
    reg::deleteValue(key, n);
  reg::closeKey(key);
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

// The ProductKeys of a list, each read by its display name as the list holds
// it; keys that name no key are passed over.
QStringList listedKeys(const QString &app, const QString &section, const SettingsTable &list) {
  QStringList keys;
  for (const auto &row : list) {
    const QString key = GetUserSetting(app, section, row.first, QString());
    if (isUsableProductKey(key))
      keys << key;
  }
  return keys;
}

// Removes the old store's keys, every key after its subkeys, in one
// transaction. A key the layout does not name stays, and with it every key
// above it. The Toolkit's Products and list go only when the list was carried
// over.
bool removeOldStore(const OldSettingsStore &s) {
  reg::Batch batch(reg::Root::CurrentUser);
  if (!batch.ok())
    return false;
  const auto remove = [&s](const QString &section) { DeleteUserSetting(s.app, section, QString()); };

  for (const QString &key : listedKeys(s.app, s.list, GetAllUserSettings(s.app, s.list))) {
    remove(sub(key, tree::kOptions));
    remove(sub(key, s.topics));
    remove(sub(key, tree::kSmartFields));
    remove(sub(key, tree::kIndexTable));
    remove(sub(key, tree::kMatrix));
    remove(sub(key, tree::kDependencies));
    remove(sub(sub(key, s.toolkit), s.topics));
    remove(sub(key, s.toolkit));
    remove(key);
  }

  const QString toolkitListSection = sub(s.toolkit, s.list);
  const SettingsTable toolkitList = GetAllUserSettings(s.app, toolkitListSection);
  const bool toolkitCarried = toolkitListIsWritten(toolkitList);
  if (toolkitCarried) {
    for (const QString &key : listedKeys(s.app, toolkitListSection, toolkitList)) {
      const QString base = sub(s.toolkit, key);
      remove(sub(base, tree::kOptions));
      remove(sub(base, s.topics));
      remove(sub(base, tree::kSmartFields));
      remove(sub(base, tree::kIndexTable));
      remove(sub(base, tree::kMatrix));
      remove(sub(base, tree::kDependencies));
      remove(base);
    }
    removeValues(s.app, toolkitListSection);
    remove(toolkitListSection);
  }
  remove(s.toolkit);
  removeValues(s.app, s.list);
  remove(s.list);
  DeleteUserSetting(s.app, QString(), QString());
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
  return !GetAllUserSettings(store.app, store.list).isEmpty() ||
         toolkitListIsWritten(GetAllUserSettings(store.app, sub(store.toolkit, store.list)));
}

CarryOverResult carryOverUserSettings(const OldSettingsStore &store) {
  CarryOverResult r;
  const QString what = QStringLiteral("The settings of the earlier version (%1)").arg(store.app);

  const SettingsFileWriter converted = composeConvertedSettings(store.app, store.list, store.topics, store.toolkit);
  if (!converted.ok()) {
    r.error = what + QStringLiteral(" were not carried over and stay in place. ") + converted.error();
    return r;
  }
  const reg::ImportResult imported = reg::importSettingsBytes(
      withoutEmptyOverwrites(converted), QStringLiteral("the converted settings of %1").arg(store.app));
  if (!imported.ok) {
    r.error = what + QStringLiteral(" were not carried over and stay in place: ") + imported.error;
    return r;
  }
  r.imported = true;

  if (!removeOldStore(store) || oldSettingsExist(store)) {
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
