#include "main/compile/SmartFieldModule.h"

namespace SmartFieldModule {

QStringList Replacements{QString(), QString()};
int SmartFieldCount = 0;
QList<SmartField> Fields;

void ResetReplacements() {
  Replacements = QStringList{QString(), QString()};
  Fields.clear();
}

} // namespace SmartFieldModule
