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
