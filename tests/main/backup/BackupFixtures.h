#pragma once
// Helpers of the backup and carry-over tests: writing per-user settings as an
// earlier version left them, and a readable picture of a whole subtree.
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "platform/registry/Registry.h"
#include "settings/Settings.h"
#include "settings/cRegistry.h"

namespace fixture {

inline const QString kTovu = QStringLiteral("Tovu");

inline void saveMachine(const QString &section, const QString &name, const QString &text) {
  SaveMachineSetting(kTovu, section, name, text);
}

// A value in the per-user settings area under `app`.
inline void saveUser(const QString &app, const QString &section, const QString &name, const QString &text) {
  cRegistry r;
  r.setClassKey(cRegistry::HKEY_CURRENT_USER);
  r.setSectionKey(QStringLiteral("Software\\") + kUserSettingsStore + QLatin1Char('\\') + app +
                  (section.isEmpty() ? QString() : QLatin1Char('\\') + section));
  r.setValueKey(name);
  r.setValueType(cRegistry::REG_SZ);
  r.setValue(text);
}

inline void createMachineKey(const QString &section) {
  cRegistry r;
  r.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
  r.setSectionKey(QStringLiteral("Software\\Tovu\\") + section);
  r.CreateKey();
}

inline QString userPath(const QString &app) {
  return QStringLiteral("Software\\") + kUserSettingsStore + QLatin1Char('\\') + app;
}

inline bool keyExists(reg::Root root, const QString &path) {
  reg::Key k;
  const bool ok = reg::openKey(root, path, k) == reg::Status::Ok;
  reg::closeKey(k);
  return ok;
}

// Every key below `path` (itself included) as "[relative path]" followed by
// its values as "name=type:data" in enumeration order; subkeys sorted by name,
// since nothing reads their order. The values of keys named `unorderedKey`
// are sorted too, for keys whose value order a writer may change.
inline void dumpKey(reg::Root root, const QString &path, const QString &relative, const QString &unorderedKey,
                    QStringList &out) {
  reg::Key k;
  if (reg::openKey(root, path, k) != reg::Status::Ok)
    return;
  out << QLatin1Char('[') + relative + QLatin1Char(']');
  QStringList values;
  QString name;
  for (uint32_t i = 0; reg::enumValue(k, i, name) == reg::Status::Ok; ++i) {
    uint32_t type = 0;
    QByteArray data;
    reg::readValue(k, name, type, data);
    if (data.endsWith('\0'))
      data.chop(1);
    values << name + QLatin1Char('=') + QString::number(type) + QLatin1Char(':') + QString::fromUtf8(data);
  }
  if (!unorderedKey.isEmpty() && relative.section(QLatin1Char('\\'), -1) == unorderedKey)
    std::sort(values.begin(), values.end());
  out << values;
  QStringList children;
  for (uint32_t i = 0; reg::enumKey(k, i, name) == reg::Status::Ok; ++i)
    children << name;
  reg::closeKey(k);
  std::sort(children.begin(), children.end());
  for (const QString &c : children)
    dumpKey(root, path + QLatin1Char('\\') + c, relative.isEmpty() ? c : relative + QLatin1Char('\\') + c,
            unorderedKey, out);
}

inline QStringList dump(reg::Root root, const QString &path, const QString &unorderedKey = QString()) {
  QStringList out;
  dumpKey(root, path, QString(), unorderedKey, out);
  return out;
}

inline QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace fixture
