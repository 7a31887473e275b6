#include "common/Captions.h"

QString DoubleAmpersands(const QString &text) {
  QString result = text;
  result.replace(QLatin1Char('&'), QLatin1String("&&"));
  return result;
}
