/*
 * Builds the key names, value names and paths of the settings tree and decides which registry type
 * a text is stored with. The fixed name lists are built on first use and then shared, so callers
 * get a reference to the same list each time. storedTextType first asks holdsPlainText whether the
 * value's place in the tree makes it an identifier, and otherwise lets cRegistry::textType decide
 * from the text itself. Nothing here reads or writes the registry.
 */
#include "settings/SettingsTree.h"

#include "settings/cRegistry.h"

namespace tree {

namespace {

// Numbers run from 1 in numeric order, so the name with 10 comes after the one with 9; a count
// below 1 gives an empty list.
QStringList numbered(const QString &pattern, int count) {
  QStringList out;
  for (int n = 1; n <= count; ++n)
    out << pattern.arg(n);
  return out;
}

} // namespace

// None of these builders checks n: 11 gives "UserDefined11", which optionNames() does not hold, so
// callers must stay within the counts in the header.
QString userDefinedName(int n) { return QStringLiteral("UserDefined%1").arg(n); }
QString userDefinedPath(int n) { return QStringLiteral("UserDefined%1Path").arg(n); }
QString userDefinedPos(int n) { return QStringLiteral("UserDefined%1Pos").arg(n); }
QString allowNoUserDefined(int n) { return QStringLiteral("AllowNoUserDefined%1").arg(n); }
QString defaultUserDef(int n) { return QStringLiteral("DefaultUserDef%1").arg(n); }
QString showUserDefined(int n) { return QStringLiteral("ShowUserDefined%1").arg(n); }
QString coverPage(int n) { return QStringLiteral("CoverPage%1").arg(n); }
QString coverPageName(int n) { return QStringLiteral("CoverPage%1Name").arg(n); }

const QStringList &optionNames() {
  static const QStringList names = [] {
    QStringList n;
    n << QStringLiteral("AllowChangeCourseName") << QStringLiteral("AllowNoConclusion")
      << QStringLiteral("AllowNoContentSummary") << QStringLiteral("AllowNoCoverPage") << QStringLiteral("AllowNoTOC");
    n << numbered(QStringLiteral("AllowNoUserDefined%1"), kUserDefinedCount);
    n << QStringLiteral("AllowUseAlternateCoverPage") << QStringLiteral("ConclusionPath")
      << QStringLiteral("ContentSummaryPath");
    n << numbered(QStringLiteral("CoverPage%1"), kCoverPageCount);
    n << numbered(QStringLiteral("CoverPage%1Name"), kCoverPageCount);
    n << QStringLiteral("DefaultConclusion") << QStringLiteral("DefaultContentSummary")
      << QStringLiteral("DefaultCourseName") << QStringLiteral("DefaultCover") << QStringLiteral("DefaultCoverPage")
      << QStringLiteral("DefaultTOC");
    n << numbered(QStringLiteral("DefaultUserDef%1"), kUserDefinedCount);
    n << QStringLiteral("ShowConclusion") << QStringLiteral("ShowContentSummary") << QStringLiteral("ShowCourseName")
      << QStringLiteral("ShowTOC");
    n << numbered(QStringLiteral("ShowUserDefined%1"), kUserDefinedCount);
    n << QStringLiteral("TOCPath");
    n << numbered(QStringLiteral("UserDefined%1"), kUserDefinedCount);
    n << numbered(QStringLiteral("UserDefined%1Path"), kUserDefinedCount);
    n << numbered(QStringLiteral("UserDefined%1Pos"), kUserDefinedCount);
    // The blocks above run alphabetically, while these three follow out of that order; sorting the
    // list would change the order in which a new Product gets its options.
    n << QStringLiteral("DefaultOutputFile") << QStringLiteral("TemplatePath") << QStringLiteral("DefaultSmartFields");
    return n;
  }();
  return names;
}

const QStringList &pathOptionNames() {
  static const QStringList names = [] {
    QStringList n;
    n << QStringLiteral("ConclusionPath") << QStringLiteral("ContentSummaryPath");
    // For cover pages the plain CoverPage<n> holds the document path, whereas for user-defined
    // sections it is UserDefined<n>Path.
    n << numbered(QStringLiteral("CoverPage%1"), kCoverPageCount);
    n << QStringLiteral("TOCPath");
    n << numbered(QStringLiteral("UserDefined%1Path"), kUserDefinedCount);
    n << QStringLiteral("DefaultOutputFile") << QStringLiteral("TemplatePath");
    return n;
  }();
  return names;
}

bool isPathOption(const QString &name) { return pathOptionNames().contains(name, Qt::CaseSensitive); }

const QStringList &positionCaptions() {
  static const QStringList captions{QStringLiteral("After Cover"), QStringLiteral("After Content Summary"),
                                    QStringLiteral("Before Topics"), QStringLiteral("After Topics"),
                                    QStringLiteral("After Conclusion")};
  return captions;
}

bool holdsPlainText(const QString &keyPath, const QString &name) {
  // Even an empty path splits into one (empty) part, so n is at least 1. A trailing backslash adds
  // an empty last part, and then no rule below matches.
  const QStringList parts = keyPath.split(QLatin1Char('\\'));
  const int n = parts.size();
  auto is = [&](int i, const QString &word) { return parts[i].compare(word, Qt::CaseInsensitive) == 0; };
  if (n == 1 && is(0, kProducts))
    return true;
  if (n == 2 && is(0, kToolkit) && is(1, kProducts))
    return true;
  if (n >= 2 && is(n - 1, kSmartFields))
    return true;
  // A key above Dependencies is required: "P1\Dependencies\Matrix" has three parts and matches, a
  // bare "Dependencies\Matrix" does not.
  if (n >= 3 && is(n - 2, kDependencies) &&
      (is(n - 1, QStringLiteral("IndexTable")) || is(n - 1, QStringLiteral("Matrix"))))
    return true;
  // The whole name is compared: "UserDefined3" and "CoverPage2Name" are identifiers, while
  // "UserDefined3Path" and "CoverPage2" fall through to false and may be stored as expandable.
  if (n >= 2 && is(n - 1, kOptions)) {
    for (int k = 1; k <= kUserDefinedCount; ++k)
      if (name.compare(userDefinedName(k), Qt::CaseInsensitive) == 0)
        return true;
    for (int k = 1; k <= kCoverPageCount; ++k)
      if (name.compare(coverPageName(k), Qt::CaseInsensitive) == 0)
        return true;
  }
  return false;
}

// The place wins over the text: "P%X%" in Products gives REG_SZ, but as the TemplatePath of a
// Product's Options it gives REG_EXPAND_SZ.
uint32_t storedTextType(const QString &keyPath, const QString &name, const QString &text) {
  return holdsPlainText(keyPath, name) ? cRegistry::REG_SZ : cRegistry::textType(text);
}

QString subkey(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

QString productKeyPath(const QString &productKey, bool madeWithToolkit) {
  return madeWithToolkit ? subkey(kToolkit, productKey) : productKey;
}

QString smartFieldToken(const QString &text) { return QStringLiteral("<!") + text + QStringLiteral("!>"); }

QString smartFieldValueName(int n) { return kSmartFieldPrefix + QString::number(n); }

} // namespace tree
