/*
 * Keeps the texts typed for SmartFields and pairs them with the tokens read from the Product's
 * settings.
 */
#include "main/compile/SmartFieldModule.h"

#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace SmartFieldModule {

QStringList Replacements{QString(), QString()};
int SmartFieldCount = 0;
QList<SmartField> Fields;

void ResetReplacements() {
  Replacements = QStringList{QString(), QString()};
  Fields.clear();
}

void ReadFields(const QString &productKeyPath) {
  const SettingsTable list =
      productKeyPath.isEmpty() ? SettingsTable()
                               : GetAllMachineSettings(tree::kApp, productKeyPath + QLatin1Char('\\') + tree::kSmartFields);
  SmartFieldCount = int(list.size());
  // Texts are kept by position, not by token. With 3 SmartFields the list is brought to 4
  // elements, 0 to 3; with none, only element 0 remains.
  while (Replacements.size() < SmartFieldCount + 1)
    Replacements.append(QString());
  while (Replacements.size() > SmartFieldCount + 1)
    Replacements.removeLast();
  Fields.clear();
  for (int i = 0; i < SmartFieldCount; ++i)
    Fields.append({list[i].second, Replacements[i + 1]});
}

} // namespace SmartFieldModule
