/*
 * Turns stored option texts into flags, tick states, positions and checked numbers; each function
 * works alone and answers unreadable text with its own fallback.
 */
#include "common/OptionValues.h"

namespace options {

bool flagSet(const QString &text) {
  bool isNumber = false;
  const double v = text.trimmed().toDouble(&isNumber);
  // The comparison is numeric, so "1.0" also counts as set.
  return !isNumber || v == 1.0;
}

int tickValue(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || (v != 0 && v != 1))
    return -1;
  return v;
}

int position(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : 0;
}

std::optional<int> parseNumber(const QString &text, int limit) {
  // Nine digits reach at most 999999999, so the int sum below cannot overflow.
  if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text.front() == QLatin1Char('0')))
    return std::nullopt;
  int v = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return std::nullopt;
    v = v * 10 + (c.unicode() - '0');
  }
  if (v >= limit)
    return std::nullopt;
  return v;
}

} // namespace options
