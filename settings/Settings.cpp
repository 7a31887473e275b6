/*
 * Reads, writes and deletes named values as text under "Software\" in two trees of a settings
 * store, the machine-wide one and the user's. Every path comes from an app and a section, and
 * plainText decides which machine values are identifiers that must pass through unexpanded. The
 * Get functions turn a failed read into an empty or default result, while ReadSetting and
 * ReadAllSettings run the same helpers but return false with a sentence for the user. The "Stored"
 * functions also carry whether a text was expandable, so that a caller can read a value and save
 * it back without changing its type.
 */
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>

#include "settings/SettingsTree.h"
#include "settings/cRegistry.h"

namespace {

QString machinePath(const QString &app, const QString &section) {
  return SettingsKeyPath(SettingsArea::Machine, app, section);
}

QString userPath(const QString &app, const QString &section) { return SettingsKeyPath(SettingsArea::User, app, section); }

// Whether a value of the machine-wide tree holds an identifier, which is
// stored and read as plain text (tree::holdsPlainText).
bool plainText(uint32_t root, const QString &path, const QString &name) {
  // The prefix ends in a backslash, so values directly in the app's own key never count as
  // identifiers. For a deeper key only the rest is passed on: with "Software\", kApp and "\A\B",
  // holdsPlainText is asked about "A\B".
  static const QString prefix = QStringLiteral("Software\\") + tree::kApp + QLatin1Char('\\');
  if (root != cRegistry::HKEY_LOCAL_MACHINE || !path.startsWith(prefix, Qt::CaseInsensitive))
    return false;
  return tree::holdsPlainText(path.mid(prefix.size()), name);
}

// A stored value as text: as cRegistry reads it, except that an identifier
// stored as an expandable text by an earlier save comes back as it was
// typed, unexpanded (the key it names was created under that text).
QString textOf(uint32_t type, const QByteArray &data, bool plain) {
  if (plain && type == cRegistry::REG_EXPAND_SZ)
    type = cRegistry::REG_SZ;
  QString text;
  // A value that cannot be given as text becomes the empty text, which callers cannot tell from a
  // stored empty one.
  if (!cRegistry::asText(cRegistry::convert(type, data), text))
    text.clear();
  return text;
}

// Names and data of one snapshot, in enumeration order, each value converted
// to text as a single read converts it. A missing key gives no rows.
reg::Status readAll(uint32_t root, const QString &path, bool keepUnnamed, SettingsTable &table) {
  table.clear();
  // Held until the function returns, so that opening the key and reading its values see the same
  // state of the store.
  reg::ReadScope snapshot(static_cast<reg::Root>(root));
  reg::Key key;
  QList<reg::ValueEntry> values;
  reg::Status st = reg::openKey(static_cast<reg::Root>(root), path, key);
  if (st == reg::Status::Ok) {
    st = reg::readAllValues(key, values);
    reg::closeKey(key);
  }
  // A status that only says nothing is there counts as success with an empty table; any other
  // failure goes back to the caller.
  if (reg::namesNothing(st))
    return reg::Status::Ok;
  if (st != reg::Status::Ok)
    return st;
  table.reserve(values.size());
  for (const reg::ValueEntry &v : values) {
    // The value without a name is left out for the machine tree and kept for the user's; the
    // callers choose through keepUnnamed.
    if (v.name.isEmpty() && !keepUnnamed)
      continue;
    table.append({v.name, textOf(v.type, v.data, plainText(root, path, v.name))});
  }
  return reg::Status::Ok;
}

// Gives an empty table for a failed read as for a missing key; ReadAllSettings is the one that
// tells them apart.
SettingsTable getAll(uint32_t root, const QString &path, bool keepUnnamed) {
  SettingsTable table;
  if (readAll(root, path, keepUnnamed, table) != reg::Status::Ok)
    table.clear();
  return table;
}

// One value as GetMachineSetting reads it with the empty text as default; a
// missing key or value is the empty text.
reg::Status readOne(uint32_t root, const QString &path, const QString &name, QString &text) {
  // Cleared first, so that no text from an earlier call is left when the key or value is missing
  // or the read fails.
  text.clear();
  reg::ReadScope snapshot(static_cast<reg::Root>(root));
  reg::Key key;
  reg::Status st = reg::openKey(static_cast<reg::Root>(root), path, key);
  uint32_t type = 0;
  QByteArray data;
  if (st == reg::Status::Ok) {
    st = reg::readValue(key, name, type, data);
    // Closed before the status is looked at, so a missing value and a failed read release the key
    // too.
    reg::closeKey(key);
  }
  if (reg::namesNothing(st))
    return reg::Status::Ok;
  if (st != reg::Status::Ok)
    return st;
  text = textOf(type, data, plainText(root, path, name));
  return reg::Status::Ok;
}

// An empty stored text gives the default just as a missing value does. Identifiers take the second
// path, through readOne, because textOf keeps an expandable one as it was typed.
QString getSetting(uint32_t root, const QString &path, const QString &name, const QString &defaultText) {
  if (!plainText(root, path, name)) {
    cRegistry r;
    r.setClassKey(root);
    r.setSectionKey(path);
    r.setValueKey(name);
    r.setValueType(cRegistry::REG_SZ);
    QString text;
    if (!cRegistry::asText(r.value(), text))
      text.clear();
    return text.isEmpty() ? defaultText : text;
  }
  QString text;
  if (readOne(root, path, name, text) != reg::Status::Ok)
    text.clear();
  return text.isEmpty() ? defaultText : text;
}

// Writes a text with the type given, creating the key.
void writeText(const QString &path, const QString &name, const QString &text, uint32_t type) {
  reg::Key key;
  // Callers get no result: when the key cannot be created, nothing is written and nothing is
  // reported.
  if (reg::createKey(reg::Root::LocalMachine, path, key) != reg::Status::Ok)
    return;
  // Stored as UTF-8 with one closing zero byte, so "abc" takes four bytes; storedValue cuts that
  // byte off again.
  QByteArray data = text.toUtf8();
  data.append('\0');
  reg::setValue(key, name, type, data);
  reg::closeKey(key);
}

// The same number serves as cRegistry's class key and, cast back, as reg::Root, so the two
// numberings have to agree.
uint32_t rootOf(SettingsArea area) { return static_cast<uint32_t>(SettingsRoot(area)); }

// The store's own sentence for a failed read, with the key being read.
QString storeFailure(SettingsArea area, reg::Status st, const QString &where) {
  QString sentence = reg::storeFailure(reg::Root(rootOf(area)), st);
  if (where.isEmpty())
    return sentence;
  // Takes off the closing full stop to fit the key in: "It failed." becomes "It failed (reading
  // K).". The store's sentence therefore has to end in a single closing character.
  sentence.chop(1);
  return sentence + QStringLiteral(" (reading ") + where + QStringLiteral(").");
}

// For messages only: the stores are opened with the root and the path apart, without this root
// name in front.
QString keyName(SettingsArea area, const QString &path) {
  return (area == SettingsArea::User ? QStringLiteral("HKEY_CURRENT_USER\\") : QStringLiteral("HKEY_LOCAL_MACHINE\\")) +
         path;
}

void deleteSetting(uint32_t root, const QString &prefix, const QString &app, const QString &section, const QString &name) {
  QString path = app;
  if (!section.isEmpty())
    path += QLatin1Char('\\') + section;
  // With app and section both empty the path would be the bare prefix, and an empty name would
  // then delete the key above all the apps.
  if (path.isEmpty())
    return;
  cRegistry r;
  r.setClassKey(root);
  r.setSectionKey(prefix + path);
  // An empty name means the whole key: app "A", section "S" and no name deletes the key "A\S"
  // under the prefix, not one value in it.
  if (name.isEmpty()) {
    r.DeleteKey();
  } else {
    r.setValueKey(name);
    r.DeleteValue();
  }
}

} // namespace

reg::Root SettingsRoot(SettingsArea area) {
  return area == SettingsArea::User ? reg::Root::CurrentUser : reg::Root::LocalMachine;
}

// App "A" and section "S" give "Software\A\S" for the machine; for the user, kUserSettingsStore
// stands between "Software" and "A". An empty section adds no closing backslash.
QString SettingsKeyPath(SettingsArea area, const QString &app, const QString &section) {
  const QString store = area == SettingsArea::User ? kUserSettingsStore + QLatin1Char('\\') : QString();
  return QStringLiteral("Software\\") + store + app + (section.isEmpty() ? QString() : QLatin1Char('\\') + section);
}

bool MachineKeyExists(const QString &app, const QString &section) {
  cRegistry r;
  r.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
  r.setSectionKey(machinePath(app, section));
  return r.KeyExists();
}

QString GetMachineSetting(const QString &app, const QString &section, const QString &name, const QString &defaultText) {
  return getSetting(cRegistry::HKEY_LOCAL_MACHINE, machinePath(app, section), name, defaultText);
}

SettingsTable GetAllMachineSettings(const QString &app, const QString &section) {
  return getAll(cRegistry::HKEY_LOCAL_MACHINE, machinePath(app, section), false);
}

void SaveMachineSetting(const QString &app, const QString &section, const QString &name, const QString &text) {
  // An identifier is written as plain text whatever characters it holds, to match how getSetting
  // reads it back.
  if (plainText(cRegistry::HKEY_LOCAL_MACHINE, machinePath(app, section), name)) {
    writeText(machinePath(app, section), name, text, reg::TypeSz);
    return;
  }
  cRegistry r;
  r.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
  r.setSectionKey(machinePath(app, section));
  r.setValueKey(name);
  r.setValueType(cRegistry::REG_SZ);
  r.setValue(text);
}

namespace {

// A value as stored: a text type keeps its text unexpanded, any other type
// reads as its text.
StoredSetting storedValue(uint32_t type, const QByteArray &data) {
  StoredSetting stored;
  stored.exists = true;
  stored.expandable = type == cRegistry::REG_EXPAND_SZ;
  if (type == cRegistry::REG_SZ || type == cRegistry::REG_EXPAND_SZ) {
    // The last byte is taken to be the closing zero and dropped. Empty data must not get here: a
    // length of -1 would make fromUtf8 look for the end itself.
    if (!data.isEmpty())
      stored.text = QString::fromUtf8(data.constData(), data.size() - 1);
  } else if (!cRegistry::asText(cRegistry::convert(type, data), stored.text)) {
    stored.text.clear();
  }
  return stored;
}

} // namespace

// A missing key, a missing value and a failed read all give a default StoredSetting. The text of a
// found one is unexpanded, as SaveStoredMachineSetting needs it for its comparison.
StoredSetting GetStoredMachineSetting(const QString &app, const QString &section, const QString &name) {
  reg::Key key;
  if (reg::openKey(reg::Root::LocalMachine, machinePath(app, section), key) != reg::Status::Ok)
    return {};
  uint32_t type = 0;
  QByteArray data;
  const bool found = reg::readValue(key, name, type, data) == reg::Status::Ok;
  reg::closeKey(key);
  return found ? storedValue(type, data) : StoredSetting();
}

StoredSettingsTable GetAllStoredMachineSettings(const QString &app, const QString &section) {
  reg::ReadScope snapshot(reg::Root::LocalMachine);
  reg::Key key;
  QList<reg::ValueEntry> values;
  if (reg::openKey(reg::Root::LocalMachine, machinePath(app, section), key) != reg::Status::Ok ||
      reg::readAllValues(key, values) != reg::Status::Ok)
    return {};
  reg::closeKey(key);
  StoredSettingsTable table;
  // Values without a name are left out, as in GetAllMachineSettings.
  for (const reg::ValueEntry &v : values)
    if (!v.name.isEmpty())
      table.append({v.name, storedValue(v.type, v.data)});
  return table;
}

void SaveStoredMachineSetting(const QString &app, const QString &section, const QString &name, const QString &text,
                              const StoredSetting &stored) {
  // An ordinary save will do when the value is new, its text has changed, its type is already the
  // one textType picks, or it is an identifier. What remains is an unchanged text of the other
  // type: stored as REG_SZ while textType says REG_EXPAND_SZ, it compares false with true and is
  // written below as REG_SZ again.
  if (!stored.exists || text != stored.text || stored.expandable == (cRegistry::textType(text) == cRegistry::REG_EXPAND_SZ) ||
      plainText(cRegistry::HKEY_LOCAL_MACHINE, machinePath(app, section), name)) {
    SaveMachineSetting(app, section, name, text);
    return;
  }
  // The stored type differs from the one the text would get: keep it.
  writeText(machinePath(app, section), name, text, stored.expandable ? reg::TypeExpandSz : reg::TypeSz);
}

void DeleteMachineSetting(const QString &app, const QString &section, const QString &name) {
  deleteSetting(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\"), app, section, name);
}

QString GetUserSetting(const QString &app, const QString &section, const QString &name, const QString &defaultText) {
  return getSetting(cRegistry::HKEY_CURRENT_USER, userPath(app, section), name, defaultText);
}

SettingsTable GetAllUserSettings(const QString &app, const QString &section) {
  return getAll(cRegistry::HKEY_CURRENT_USER, userPath(app, section), true);
}

void DeleteUserSetting(const QString &app, const QString &section, const QString &name) {
  deleteSetting(cRegistry::HKEY_CURRENT_USER, QStringLiteral("Software\\") + kUserSettingsStore + QLatin1Char('\\'), app,
                section, name);
}

// Checks the store as a whole, so the sentence names no key. The error is set only when the result
// is false.
bool SettingsStoreReadable(SettingsArea area, QString &error) {
  const reg::Status st = reg::checkStore(static_cast<reg::Root>(rootOf(area)));
  if (st == reg::Status::Ok)
    return true;
  error = storeFailure(area, st, QString());
  return false;
}

// A missing key or value is a success with an empty text; false means that the store could not be
// read, and then error names the key.
bool ReadSetting(SettingsArea area, const QString &app, const QString &section, const QString &name, QString &text,
                 QString &error) {
  const QString path = SettingsKeyPath(area, app, section);
  const reg::Status st = readOne(rootOf(area), path, name, text);
  if (st == reg::Status::Ok)
    return true;
  error = storeFailure(area, st, keyName(area, path));
  return false;
}

bool ReadAllSettings(SettingsArea area, const QString &app, const QString &section, SettingsTable &table,
                     QString &error) {
  const QString path = SettingsKeyPath(area, app, section);
  // The last argument but one keeps the unnamed value for the user's tree only, so the rows match
  // those of GetAllUserSettings and GetAllMachineSettings.
  const reg::Status st = readAll(rootOf(area), path, area == SettingsArea::User, table);
  if (st == reg::Status::Ok)
    return true;
  error = storeFailure(area, st, keyName(area, path));
  return false;
}

QString StoreProblemTitle(reg::Status status) {
  switch (status) {
  case reg::Status::Busy:
    return QStringLiteral("Settings Store Busy");
  case reg::Status::AccessDenied:
    return QStringLiteral("Settings Store Not Accessible");
  case reg::Status::DiskFull:
    return QStringLiteral("Settings Store Disk Full");
  // Every other status lands here, Ok included, so ask for a title only after a failure.
  default:
    return QStringLiteral("Settings Store Damaged");
  }
}
