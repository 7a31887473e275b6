/*
 * Checks how the ten user-defined sections of a Product are read from its Options key and written
 * back. One test feeds stored texts to the single-value readers; the others pass a filled Sections
 * to userdef::write inside saveEditGroup and compare the key's contents. Each section owns six
 * values, and savedValueNames and savedValues list all sixty in the same order, so an index means
 * the same value in both.
 */
#include "toolkit/wizard/UserDefinedSections.h"

#include <gtest/gtest.h>

#include "tests/toolkit/wizard/WizardFixture.h"
#include "tests/support/RefusingStore.h"
#include "toolkit/wizard/EditSave.h"
#include "tests/support/TempRegistry.h"

namespace {

const QString kProduct = QStringLiteral("Toolkit\\Demo");
const QString kOptions = QStringLiteral("Toolkit\\Demo\\Options");

void option(const QString &name, const QString &text) { SaveMachineSetting(QStringLiteral("Tovu"), kOptions, name, text); }

QStringList optionsDump() { return storedLines(kOptions); }

// The pages read positions and flags as Tovu's product loader does
// (common/OptionValues.h), so that a save of what they show changes nothing
// Tovu does.
TEST(UserDefinedSections, StoredPositionsAndFlagsReadAsTovuReadsThem) {
  TempRegistry store;
  const int none = userdef::kNoPosition;
  const struct {
    const char *stored; // nullptr: no value
    // Numbers 0 to 4 stand as they are and other numbers give kNoPosition, while a missing, empty
    // or non-numeric text gives 0. Spaces and leading zeros are accepted here, unlike in topic
    // numbers.
    int position;
    bool allowNoOrShown; // set for "1" and for a text that is no number
    bool byDefault;      // ticked for "1" alone
  } cases[] = {
      {nullptr, 0, true, false}, {"", 0, true, false},       {"0", 0, false, false},    {"1", 1, true, true},
      {"3", 3, false, false},    {"4", 4, false, false},     {"2", 2, false, false},    {"5", none, false, false},
      {"7", none, false, false}, {"-1", none, false, false}, {"word", 0, true, false},  {"03", 3, false, false},
      {" 4", 4, false, false},   {" 1 ", 1, true, true},     {"01", 1, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    // The cases share one store, so old values must go first; otherwise the missing-value case
    // would read what an earlier case left.
    for (const QString &name : userdef::savedValueNames())
      DeleteMachineSetting(QStringLiteral("Tovu"), kOptions, name);
    if (c.stored)
      for (auto name : {tree::userDefinedPos, tree::allowNoUserDefined, tree::showUserDefined, tree::defaultUserDef})
        option(name(5), QString::fromUtf8(c.stored));
    EXPECT_EQ(userdef::readPosition(kProduct, 5), c.position);
    EXPECT_EQ(userdef::readAllowNo(kProduct, 5), c.allowNoOrShown);
    EXPECT_EQ(userdef::readShown(kProduct, 5), c.allowNoOrShown);
    EXPECT_EQ(userdef::readByDefault(kProduct, 5), c.byDefault);
  }
}

TEST(UserDefinedSections, SaveRewritesExactlyTheSixtyValuesInOrder) {
  TempRegistry store;
  // The variable is set so that an unwanted expansion would show up as "/expanded" in the path.
  qputenv("TOVU_SECTION_DOCS", "/expanded");
  option(QStringLiteral("ShowTOC"), QStringLiteral("1"));
  // Two of the sixty values are placed between ShowTOC and TemplatePath, to show that the save
  // takes them out of their old places and adds them again at the end.
  option(tree::userDefinedName(1), QStringLiteral("Old name"));
  option(tree::userDefinedPath(2), QStringLiteral("%TOVU_SECTION_DOCS%/two.doc"));
  option(QStringLiteral("TemplatePath"), QStringLiteral("/t.dot"));

  userdef::Sections s;
  s[0] = {QStringLiteral("R&D"), QStringLiteral("/one.doc"), tree::AfterTopics, true, false, true};
  userdef::LoadedTexts loaded;
  const StoredSetting path2 = userdef::readPath(kProduct, 2);
  EXPECT_EQ(path2.text, QStringLiteral("%TOVU_SECTION_DOCS%/two.doc")); // shown unexpanded
  // The loaded form is filed under its value name and handed to write along with the sections; the
  // dump below expects this path to be expandable still.
  loaded.insert(tree::userDefinedPath(2), path2);
  s[1].path = path2.text;
  s[9] = {QString(), QString(), tree::AfterConclusion, false, true, false};
  ASSERT_TRUE(saveEditGroup([&] { userdef::write(kProduct, s, loaded); }));

  // Other values keep their places in front; the sixty follow in save order.
  const QStringList dumped = optionsDump();
  ASSERT_EQ(dumped.size(), 2 + 60);
  EXPECT_EQ(dumped[0], QStringLiteral("ShowTOC=1"));
  EXPECT_EQ(dumped[1], QStringLiteral("TemplatePath=/t.dot"));
  const QStringList &names = userdef::savedValueNames();
  ASSERT_EQ(names.size(), 60);
  const QStringList values = userdef::savedValues(s);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(dumped[2 + i], names[i] + QLatin1Char('=') + values[i] +
                                 (names[i] == tree::userDefinedPath(2) ? QStringLiteral("(expandable)") : QString()));
  const QStringList expectedNames = {QStringLiteral("DefaultUserDef1"), QStringLiteral("DefaultUserDef10"),
                                     QStringLiteral("ShowUserDefined1"), QStringLiteral("UserDefined1"),
                                     QStringLiteral("UserDefined1Path"), QStringLiteral("UserDefined1Pos"),
                                     QStringLiteral("AllowNoUserDefined1"), QStringLiteral("AllowNoUserDefined10")};
  // The values are grouped by kind in blocks of ten, so section n of block k is at 10 * k + n - 1:
  // UserDefined1Pos, in block 4, is at 40.
  const QStringList actualNames = {names[0], names[9], names[10], names[20], names[30], names[40], names[50], names[59]};
  EXPECT_EQ(actualNames, expectedNames);
  const QStringList section1 = {values[0], values[10], values[20], values[30], values[40], values[50]};
  // The "3" is the number stored for AfterTopics; section 10 below has "4" for AfterConclusion.
  EXPECT_EQ(section1, (QStringList{"0", "1", "R&D", "/one.doc", "3", "1"}));
  const QStringList section10 = {values[9], values[19], values[29], values[39], values[49], values[59]};
  EXPECT_EQ(section10, (QStringList{"1", "0", "", "", "4", "0"}));
  // The cleared name is stored empty, not removed.
  EXPECT_TRUE(dumped.contains(QStringLiteral("UserDefined1=R&D")));
  EXPECT_TRUE(dumped.contains(QStringLiteral("UserDefined2=")));
  // The environment belongs to the whole process, so the variable would otherwise reach later
  // tests.
  qunsetenv("TOVU_SECTION_DOCS");
}

TEST(UserDefinedSections, FailedSaveLeavesTheStoreUnchanged) {
  TempRegistry store;
  option(tree::userDefinedName(1), QStringLiteral("Kept"));
  option(tree::allowNoUserDefined(10), QStringLiteral("1"));
  // Refusing the last value lets the other fifty-nine be written first, so the save has the most
  // to undo.
  RefusingStore refuse(QStringLiteral("AllowNoUserDefined10")); // the last of the sixty
  const QString before = storeDump();
  userdef::Sections s;
  s[0].name = QStringLiteral("Lost");
  EXPECT_FALSE(saveEditGroup([&] { userdef::write(kProduct, s, {}); }));
  EXPECT_EQ(storeDump(), before);
}

} // namespace
