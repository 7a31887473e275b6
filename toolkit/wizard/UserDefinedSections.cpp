/*
 * Reads the values of a Product's user-defined sections one at a time and saves them all together.
 * The save rests on two parallel lists, savedValueNames and savedValues: entry i of one belongs to
 * entry i of the other, so their groups must stay in the same order. write joins them with the
 * texts loaded earlier, which let an unchanged value keep its stored form.
 */
#include "toolkit/wizard/UserDefinedSections.h"

#include "common/OptionValues.h"
#include "toolkit/wizard/EditedProduct.h"

namespace userdef {

namespace {

QString option(const QString &productKeyPath, const QString &name) {
  return GetMachineSetting(tree::kApp, edited::optionsSection(productKeyPath), name, QString());
}

QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

bool inUse(const Section &section) { return !section.path.isEmpty(); }

bool anyInUse(const Sections &sections) {
  for (const Section &s : sections)
    if (inUse(s))
      return true;
  return false;
}

StoredSetting readName(const QString &productKeyPath, int n) {
  return GetStoredMachineSetting(tree::kApp, edited::optionsSection(productKeyPath), tree::userDefinedName(n));
}

StoredSetting readPath(const QString &productKeyPath, int n) {
  return GetStoredMachineSetting(tree::kApp, edited::optionsSection(productKeyPath), tree::userDefinedPath(n));
}

int readPosition(const QString &productKeyPath, int n) {
  const int p = options::position(option(productKeyPath, tree::userDefinedPos(n)));
  // Any number outside 0 to kPositionCount - 1 becomes kNoPosition, which write later takes as the
  // sign to put the loaded text back.
  return p >= 0 && p < tree::kPositionCount ? p : kNoPosition;
}

bool readAllowNo(const QString &productKeyPath, int n) {
  return options::flagSet(option(productKeyPath, tree::allowNoUserDefined(n)));
}

bool readByDefault(const QString &productKeyPath, int n) {
  // Only 1 counts as ticked. A test for "not 0", as smartfields::readByDefault has it, would also
  // tick a missing value.
  return options::tickValue(option(productKeyPath, tree::defaultUserDef(n))) == 1;
}

bool readShown(const QString &productKeyPath, int n) {
  return options::flagSet(option(productKeyPath, tree::showUserDefined(n)));
}

const QStringList &savedValueNames() {
  // Built once, on the first call. The outer loop runs over the kinds and the inner one over the
  // sections, so a name's index is ten times its kind plus n - 1: the position of section 3, kind
  // 4, stands at 42.
  static const QStringList names = [] {
    QStringList out;
    for (auto name : {tree::defaultUserDef, tree::showUserDefined, tree::userDefinedName, tree::userDefinedPath,
                      tree::userDefinedPos, tree::allowNoUserDefined})
      for (int n = 1; n <= tree::kUserDefinedCount; ++n)
        out << name(n);
    return out;
  }();
  return names;
}

// One loop for each kind, in the order of the kinds in savedValueNames; a kind moved or added here
// must be moved or added there too.
QStringList savedValues(const Sections &sections) {
  QStringList out;
  for (const Section &s : sections)
    out << flagText(s.byDefault);
  for (const Section &s : sections)
    out << flagText(s.shown);
  for (const Section &s : sections)
    out << s.name;
  for (const Section &s : sections)
    out << s.path;
  for (const Section &s : sections)
    out << QString::number(s.position);
  for (const Section &s : sections)
    out << flagText(s.allowNo);
  return out;
}

void write(const QString &productKeyPath, const Sections &sections, const LoadedTexts &loaded) {
  const QString section = edited::optionsSection(productKeyPath);
  const QStringList &names = savedValueNames();
  // For kNoPosition this list holds "-1", so the loop below must swap in the loaded text before
  // anything is written.
  QStringList values = savedValues(sections);
  // A position that names no place keeps its stored text.
  for (int n = 1; n <= tree::kUserDefinedCount; ++n)
    if (sections[n - 1].position == kNoPosition)
      values[names.indexOf(tree::userDefinedPos(n))] = loaded.value(tree::userDefinedPos(n)).text;
  for (const QString &name : names)
    DeleteMachineSetting(tree::kApp, section, name);
  // A name that was never loaded gets a default StoredSetting, so its text is written with no
  // earlier form to keep.
  for (int i = 0; i < names.size(); ++i)
    SaveStoredMachineSetting(tree::kApp, section, names[i], values[i], loaded.value(names[i]));
}

} // namespace userdef
