#include "main/compile/SmartFieldModule.h"

namespace SmartFieldModule {

QStringList Replacements{QString(), QString()};
int SmartFieldCount = 0;

void ResetReplacements() { Replacements = QStringList{QString(), QString()}; }

} // namespace SmartFieldModule
