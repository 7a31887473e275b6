#pragma once
// The user-defined sections of a Product as the section pages (Create10 to
// Create13) and their three flag pages (Create14 to Create16) hold them, how
// the pages read them from a stored Product, and the one save of the group.

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace userdef {

// Section N (1 to 10) as the pages hold it.
struct Section {
  QString name;
  QString path;
  int position = tree::AfterCover;
  bool allowNo = false;   // Create14: the end user may leave it out
  bool byDefault = false; // Create15: ticked when the Product loads
  bool shown = false;     // Create16: its box is shown in Tovu
};
using Sections = std::array<Section, tree::kUserDefinedCount>; // index N - 1

// A section is in use when its path is not empty (blanks count).
bool inUse(const Section &section);
bool anyInUse(const Sections &sections);

// Stored texts as an edit-mode init loaded them, by value name, so that a
// text written back unchanged keeps its stored form and type.
using LoadedTexts = QHash<QString, StoredSetting>;

// Readings of a stored Product (productKeyPath: <ProductKey> or
// Toolkit\<ProductKey>), by the main program's rules (common/OptionValues.h):
// a position is the number the text holds ("03" and " 3" are After Topics, a
// text without a number After Cover), and one outside the five places is
// kNoPosition (the main program never inserts the section); AllowNo and
// Show are set for "1" and for a text that is no number (missing included),
// not for any other number ("2" too); Default is ticked for "1" alone.
inline constexpr int kNoPosition = -1;
StoredSetting readName(const QString &productKeyPath, int n);
StoredSetting readPath(const QString &productKeyPath, int n);
int readPosition(const QString &productKeyPath, int n);
bool readAllowNo(const QString &productKeyPath, int n);
bool readByDefault(const QString &productKeyPath, int n);
bool readShown(const QString &productKeyPath, int n);

// The sixty value names in the order the save deletes and writes them:
// DefaultUserDef1-10, ShowUserDefined1-10, UserDefined1-10,
// UserDefined1-10Path, UserDefined1-10Pos, AllowNoUserDefined1-10.
const QStringList &savedValueNames();
// The sixty texts, in the same order.
QStringList savedValues(const Sections &sections);

// Replaces the sixty values of the Product's Options: every one deleted,
// then every one written in order; a position left at kNoPosition is
// written as `loaded` holds it. Run inside saveEditGroup(), so that all
// of it is stored or none.
void write(const QString &productKeyPath, const Sections &sections, const LoadedTexts &loaded);

} // namespace userdef
