#pragma once
// Where the edit-mode pages of this folder find a stored Product's keys.
// productKeyPath is <ProductKey> or Toolkit\<ProductKey>.

#include <QString>

#include "settings/SettingsTree.h"

namespace edited {

inline QString optionsSection(const QString &productKeyPath) {
  return productKeyPath + QLatin1Char('\\') + tree::kOptions;
}

inline QString smartFieldsSection(const QString &productKeyPath) {
  return productKeyPath + QLatin1Char('\\') + tree::kSmartFields;
}

} // namespace edited
