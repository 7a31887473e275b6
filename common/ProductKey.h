#pragma once
// The one rule for a ProductKey: the key name under which a Product's
// settings are stored. Every program and layer asks this rule: the product
// lists (which Products Tovu offers), the settings files (which Products a
// backup writes), the settings tree's check of a new key and every page of the
// Toolkit.
//
// A usable key is one component of a key path: not empty, at most 255
// characters, without a backslash, a slash or a control character, without a
// blank at either end, not "." or "..", and not Products, Toolkit or
// Registration in any letter case (the keys beside the Products). A line
// break would break the key headers of every settings file that names the
// key; a "]" does not, since a key header runs to its line's last "]".
//
// Header only, so that the settings layer below common/ shares it.

#include <QString>

#include "platform/registry/SettingsLine.h"

enum class ProductKeyProblem {
  None,
  Empty,
  TooLong,     // more than kMaxProductKeyLength characters
  Separator,   // holds a backslash or slash
  ControlChar, // a tab, line break or other control character
  EdgeBlank,   // begins or ends with a blank
  DotName,     // "." or ".."
  Reserved,    // Products, Toolkit or Registration, in any letter case
};

inline constexpr int kMaxProductKeyLength = 255;

inline ProductKeyProblem checkProductKey(const QString &productKey) {
  if (productKey.isEmpty())
    return ProductKeyProblem::Empty;
  if (productKey.size() > kMaxProductKeyLength)
    return ProductKeyProblem::TooLong;
  for (QChar c : productKey) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('/'))
      return ProductKeyProblem::Separator;
    // Stricter than a settings-file line: no tab and no line or paragraph separator either.
    if (c == QLatin1Char('\t') || reg::isUnwritableInLine(c) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return ProductKeyProblem::ControlChar;
  }
  if (productKey.front().isSpace() || productKey.back().isSpace())
    return ProductKeyProblem::EdgeBlank;
  if (productKey == QLatin1String(".") || productKey == QLatin1String(".."))
    return ProductKeyProblem::DotName;
  for (const char *reserved : {"Products", "Toolkit", "Registration"})
    if (productKey.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
      return ProductKeyProblem::Reserved;
  return ProductKeyProblem::None;
}

inline bool isUsableProductKey(const QString &productKey) {
  return checkProductKey(productKey) == ProductKeyProblem::None;
}

// A sentence for the administrator about the problem (empty for None).
inline QString describeProductKeyProblem(ProductKeyProblem problem) {
  switch (problem) {
  case ProductKeyProblem::None:
    return {};
  case ProductKeyProblem::Empty:
    return QStringLiteral("The product key must not be empty.");
  case ProductKeyProblem::TooLong:
    return QStringLiteral("The product key must not be longer than 255 characters.");
  case ProductKeyProblem::Separator:
    return QStringLiteral("The product key must not contain a backslash or a slash.");
  case ProductKeyProblem::ControlChar:
    return QStringLiteral("The product key must not contain tabs, line breaks or other control characters.");
  case ProductKeyProblem::EdgeBlank:
    return QStringLiteral("The product key must not begin or end with a blank.");
  case ProductKeyProblem::DotName:
    return QStringLiteral("The product key must not be \".\" or \"..\".");
  case ProductKeyProblem::Reserved:
    return QStringLiteral("The product key must not be Products, Toolkit or Registration.");
  }
  return {};
}
