#include "settings/Settings.h"

#include "settings/cRegistry.h"

namespace {

QString machinePath(const QString &app, const QString &section) {
  return QStringLiteral("Software\\") + app + QLatin1Char('\\') + section;
}

QString userPath(const QString &app, const QString &section) {
  return QStringLiteral("Software\\") + kUserSettingsStore + QLatin1Char('\\') + app + QLatin1Char('\\') + section;
}

QString readText(cRegistry &r) {
  QString text;
  if (!cRegistry::asText(r.value(), text))
    text.clear();
  return text;
}

QString getSetting(uint32_t root, const QString &path, const QString &name, const QString &defaultText) {
  cRegistry r;
  r.setClassKey(root);
  r.setSectionKey(path);
  r.setValueKey(name);
  r.setValueType(cRegistry::REG_SZ);
  QString text = readText(r);
  return text.isEmpty() ? defaultText : text;
}

SettingsTable getAll(uint32_t root, const QString &path, bool keepUnnamed) {
  // Names and data of one snapshot, in enumeration order, each value
  // converted to text as a single read converts it.
  reg::ReadScope snapshot(static_cast<reg::Root>(root));
  reg::Key key;
  QList<reg::ValueEntry> values;
  if (reg::openKey(static_cast<reg::Root>(root), path, key) != reg::Status::Ok ||
      reg::readAllValues(key, values) != reg::Status::Ok)
    return {};
  reg::closeKey(key);
  SettingsTable table;
  table.reserve(values.size());
  for (const reg::ValueEntry &v : values) {
    if (v.name.isEmpty() && !keepUnnamed)
      continue;
    QString text;
    if (!cRegistry::asText(cRegistry::convert(v.type, v.data), text))
      text.clear();
    table.append({v.name, text});
  }
  return table;
}

void deleteSetting(uint32_t root, const QString &prefix, const QString &app, const QString &section, const QString &name) {
  QString path = app;
  if (!section.isEmpty())
    path += QLatin1Char('\\') + section;
  if (path.isEmpty())
    return;
  cRegistry r;
  r.setClassKey(root);
  r.setSectionKey(prefix + path);
  if (name.isEmpty()) {
    r.DeleteKey();
  } else {
    r.setValueKey(name);
    r.DeleteValue();
  }
}

} // namespace

QString GetMachineSetting(const QString &app, const QString &section, const QString &name, const QString &defaultText) {
  return getSetting(cRegistry::HKEY_LOCAL_MACHINE, machinePath(app, section), name, defaultText);
}

SettingsTable GetAllMachineSettings(const QString &app, const QString &section) {
  return getAll(cRegistry::HKEY_LOCAL_MACHINE, machinePath(app, section), false);
}

void SaveMachineSetting(const QString &app, const QString &section, const QString &name, const QString &text) {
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
    if (!data.isEmpty())
      stored.text = QString::fromUtf8(data.constData(), data.size() - 1);
  } else if (!cRegistry::asText(cRegistry::convert(type, data), stored.text)) {
    stored.text.clear();
  }
  return stored;
}

} // namespace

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
  for (const reg::ValueEntry &v : values)
    if (!v.name.isEmpty())
      table.append({v.name, storedValue(v.type, v.data)});
  return table;
}

void SaveStoredMachineSetting(const QString &app, const QString &section, const QString &name, const QString &text,
                              const StoredSetting &stored) {
  if (!stored.exists || text != stored.text || stored.expandable == (cRegistry::textType(text) == cRegistry::REG_EXPAND_SZ)) {
    SaveMachineSetting(app, section, name, text);
    return;
  }
  // The stored type differs from the one the text would get: keep it.
  reg::Key key;
  if (reg::createKey(reg::Root::LocalMachine, machinePath(app, section), key) != reg::Status::Ok)
    return;
  QByteArray data = text.toUtf8();
  data.append('\0');
  reg::setValue(key, name, stored.expandable ? reg::TypeExpandSz : reg::TypeSz, data);
  reg::closeKey(key);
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
