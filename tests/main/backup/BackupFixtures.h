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

// A tree with the cases a backup has to get right: escaping, an installed
// Product with and without Toolkit topics, a Toolkit Product, a key listed
// twice, a listed Product without a key, options holding only some of the
// path values (one of them under a name in other letter case), an
// expandable value, and keys that are not Products' at all.
inline void buildFixtureTree() {
  qputenv("TOVU_BACKUP_DOCS", "/srv/docs");

  saveMachine(QStringLiteral("Products"), QStringLiteral("Demo Manual"), QStringLiteral("DEMO"));
  saveMachine(QStringLiteral("Products"), QStringLiteral("Say \"Q\" & Co"), QStringLiteral("QUOTES"));
  saveMachine(QStringLiteral("Products"), QStringLiteral("Demo Again"), QStringLiteral("DEMO"));
  saveMachine(QStringLiteral("Products"), QStringLiteral("Ghost"), QStringLiteral("GHOST"));
  saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("Custom Guide"), QStringLiteral("CUSTOM"));

  saveMachine(QStringLiteral("DEMO"), QStringLiteral("CreationDate"), QStringLiteral("17/12/2026 10:00:00"));
  saveMachine(QStringLiteral("DEMO\\Dependencies\\IndexTable"), QStringLiteral("Intro"), QStringLiteral("0"));
  saveMachine(QStringLiteral("DEMO\\Dependencies\\IndexTable"), QStringLiteral("Setup"), QStringLiteral("1"));
  saveMachine(QStringLiteral("DEMO\\Dependencies\\Matrix"), QStringLiteral("1"), QStringLiteral("0"));
  saveMachine(QStringLiteral("DEMO\\Topics"), QStringLiteral("Intro"), QStringLiteral("C:\\Docs\\intro.doc"));
  saveMachine(QStringLiteral("DEMO\\Topics"), QStringLiteral("Setup"), QStringLiteral("\\\\server\\share\\setup.doc"));
  saveMachine(QStringLiteral("DEMO\\Toolkit\\Topics"), QStringLiteral("Extra"), QStringLiteral("C:\\Docs\\extra.doc"));
  saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("AllowNoTOC"), QStringLiteral("1"));
  saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("ConclusionPath"), QStringLiteral("C:\\Docs\\end.doc"));
  saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("DefaultTOC"), QStringLiteral("0"));
  saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("TOCPath"), QStringLiteral("%TOVU_BACKUP_DOCS%/toc.doc"));
  saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("templatepath"), QStringLiteral("C:\\Templates\\m.dot"));
  saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("UserDefined1"), QStringLiteral("Appendix"));
  saveMachine(QStringLiteral("DEMO\\SmartFields"), QStringLiteral("SmartField1"), QStringLiteral("<!Customer!>"));
  saveMachine(QStringLiteral("DEMO\\SmartFields"), QStringLiteral("SmartField2"), QStringLiteral("<!Date!>"));

  saveMachine(QStringLiteral("QUOTES"), QStringLiteral("CreationDate"), QStringLiteral("01/01/2027 09:30:00"));
  saveMachine(QStringLiteral("QUOTES\\Topics"), QStringLiteral("Say \"hi\""), QStringLiteral("C:\\Docs\\a\\\"b\".doc"));
  saveMachine(QStringLiteral("QUOTES\\Topics"), QStringLiteral("Empty"), QString());
  createMachineKey(QStringLiteral("QUOTES\\SmartFields"));

  saveMachine(QStringLiteral("Toolkit\\CUSTOM"), QStringLiteral("CreationDate"), QStringLiteral("02/02/2027 08:00:00"));
  saveMachine(QStringLiteral("Toolkit\\CUSTOM\\Dependencies\\IndexTable"), QStringLiteral("One"), QStringLiteral("0"));
  saveMachine(QStringLiteral("Toolkit\\CUSTOM\\Topics"), QStringLiteral("One"), QStringLiteral("/srv/one.doc"));
  saveMachine(QStringLiteral("Toolkit\\CUSTOM\\Options"), QStringLiteral("CoverPage1"), QStringLiteral("/srv/c1.doc"));
  saveMachine(QStringLiteral("Toolkit\\CUSTOM\\Options"), QStringLiteral("DefaultCover"), QStringLiteral("2"));
  saveMachine(QStringLiteral("Toolkit\\CUSTOM\\SmartFields"), QStringLiteral("SmartField1"), QStringLiteral("<!Name!>"));

  // Not listed, or not a Product: never part of a backup.
  saveMachine(QStringLiteral("UNLISTED"), QStringLiteral("CreationDate"), QStringLiteral("03/03/2027 07:00:00"));
  saveMachine(QStringLiteral("Registration"), QStringLiteral("Path"), QStringLiteral("/usr/share/tovu/docs"));
}

} // namespace fixture
