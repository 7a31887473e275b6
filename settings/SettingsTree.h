#pragma once
// The layout of the settings tree HKEY_LOCAL_MACHINE\Software\Tovu: every key
// and value name that the programs use, the option names in the order in which
// a new Product gets them, the path options, and the section positions. No
// program spells these names anywhere else.

#include <QString>
#include <cstdint>
#include <QStringList>

#include "common/ProductKey.h"

namespace tree {

// The first part of every settings path ("app" of the settings procedures).
inline const QString kApp = QStringLiteral("Tovu");
// The tree as a settings file names it.
inline const QString kRootHeader = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tovu");

// Keys and values.
inline const QString kProducts = QStringLiteral("Products");
inline const QString kToolkit = QStringLiteral("Toolkit");
inline const QString kToolkitProducts = QStringLiteral("Toolkit\\Products");
inline const QString kOptions = QStringLiteral("Options");
inline const QString kTopics = QStringLiteral("Topics");
inline const QString kToolkitTopics = QStringLiteral("Toolkit\\Topics");
inline const QString kDependencies = QStringLiteral("Dependencies");
inline const QString kIndexTable = QStringLiteral("Dependencies\\IndexTable");
inline const QString kMatrix = QStringLiteral("Dependencies\\Matrix");
inline const QString kSmartFields = QStringLiteral("SmartFields");
inline const QString kSmartFieldPrefix = QStringLiteral("SmartField");
inline const QString kRegistration = QStringLiteral("Registration");
inline const QString kRegistrationPath = QStringLiteral("Path");
inline const QString kCreationDate = QStringLiteral("CreationDate");
inline const QString kUserGuideFile = QStringLiteral("UserGuide.rtf");
inline const QString kSupportFile = QStringLiteral("Support.rtf");

// The number of user-defined sections and of cover pages.
inline constexpr int kUserDefinedCount = 10;
inline constexpr int kCoverPageCount = 3;

// The 88 option names, in the order in which a new Product creates them.
const QStringList &optionNames();
// The 18 options that hold document paths, in the order settings files
// write them.
const QStringList &pathOptionNames();
// True for one of the 18 path options (exact letter case).
bool isPathOption(const QString &name);

// Option names of user-defined section n (1 to 10).
QString userDefinedName(int n);        // UserDefined<n>
QString userDefinedPath(int n);        // UserDefined<n>Path
QString userDefinedPos(int n);         // UserDefined<n>Pos
QString allowNoUserDefined(int n);     // AllowNoUserDefined<n>
QString defaultUserDef(int n);         // DefaultUserDef<n>
QString showUserDefined(int n);        // ShowUserDefined<n>
// Cover page n (1 to 3): its document and the name it is offered under.
QString coverPage(int n);              // CoverPage<n>
QString coverPageName(int n);          // CoverPage<n>Name

// Where a user-defined section stands in the manual.
enum UserDefinedPosition {
  AfterCover = 0,
  AfterContentSummary = 1,
  BeforeTopics = 2,
  AfterTopics = 3,
  AfterConclusion = 4,
};
inline constexpr int kPositionCount = 5;
// "After Cover", "After Content Summary", "Before Topics", "After Topics",
// "After Conclusion", indexed by position code.
const QStringList &positionCaptions();

// Whether the data of the value `name` in the key `keyPath` (relative to the
// tree) is an identifier, stored and read as plain text whatever it holds:
// the ProductKeys of the product lists, SmartField tokens, the names of the
// user-defined sections and cover pages, and the topic positions of a
// Product's dependencies. Such a text never expands, so "P%X%" stays the
// key it names. Paths, output names and every other text keep the
// expandable form (key and value names are never expanded anyway).
bool holdsPlainText(const QString &keyPath, const QString &name);

// The type a text is stored with as the value `name` of the key `keyPath`
// (relative to the tree): plain text for an identifier (holdsPlainText),
// else an expandable text when it holds a "%" and another "%" at least two
// places after it (cRegistry::textType), else plain text. The save, the
// exports and the settings procedures all store by this rule.
uint32_t storedTextType(const QString &keyPath, const QString &name, const QString &text);

// The path of the key `child` below the key `path`.
QString subkey(const QString &path, const QString &child);

// A Product's path relative to the tree: <ProductKey>, or Toolkit\<ProductKey>
// for a Product made with the Toolkit.
QString productKeyPath(const QString &productKey, bool madeWithToolkit);

// A SmartField as it stands in documents and in the SmartFields key.
QString smartFieldToken(const QString &text);
// The value name of the n-th SmartField (from 1).
QString smartFieldValueName(int n);

// Whether a ProductKey can serve as a key name: the one rule of
// common/ProductKey.h, under the names the settings layer has always used.
using ::ProductKeyProblem;
using ::checkProductKey;
using ::describeProductKeyProblem;
using ::isUsableProductKey;

} // namespace tree
