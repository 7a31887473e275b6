/*
 * Pins down the names and fixed strings of the settings tree, so that a change to a list or its
 * order shows up here. The lists are checked by size, by position and at their ends, and the path
 * options also by membership in the full list. The small helpers for key paths, tokens and
 * captions are checked by worked examples.
 */
#include "settings/SettingsTree.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tree;

TEST(SettingsTree, OptionNamesAreThe88InCreationOrder) {
  const QStringList &names = optionNames();
  ASSERT_EQ(names.size(), 88);
  // A set drops duplicates, so the same size as the list proves that every name is unique.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 88);
  EXPECT_EQ(names.first(), QStringLiteral("AllowChangeCourseName"));
  EXPECT_EQ(names.indexOf(QStringLiteral("AllowNoUserDefined10")), 14);
  EXPECT_EQ(names.indexOf(QStringLiteral("CoverPage1Name")), 21);
  EXPECT_EQ(names.indexOf(QStringLiteral("TOCPath")), 54);
  EXPECT_EQ(names.indexOf(QStringLiteral("UserDefined10Pos")), 84);
  EXPECT_EQ(names.mid(85), (QStringList{"DefaultOutputFile", "TemplatePath", "DefaultSmartFields"}));
}

TEST(SettingsTree, PathOptionsAreThe18InFileOrder) {
  const QStringList &paths = pathOptionNames();
  ASSERT_EQ(paths.size(), 18);
  EXPECT_EQ(paths.mid(0, 6), (QStringList{"ConclusionPath", "ContentSummaryPath", "CoverPage1", "CoverPage2",
                                          "CoverPage3", "TOCPath"}));
  EXPECT_EQ(paths[6], QStringLiteral("UserDefined1Path"));
  // Six fixed names come first, so the numbered user paths fill 6 to 15 (number n at 5 + n) and
  // the last two names bring the total to 18.
  EXPECT_EQ(paths[15], QStringLiteral("UserDefined10Path"));
  EXPECT_EQ(paths.mid(16), (QStringList{"DefaultOutputFile", "TemplatePath"}));
  for (const QString &p : paths)
    EXPECT_TRUE(optionNames().contains(p)) << p.toStdString();
  EXPECT_TRUE(isPathOption(QStringLiteral("TOCPath")));
  EXPECT_FALSE(isPathOption(QStringLiteral("tocpath"))); // compared exactly
  EXPECT_FALSE(isPathOption(QStringLiteral("CoverPage1Name")));
}

TEST(SettingsTree, ProductPathsAndTokens) {
  EXPECT_EQ(productKeyPath(QStringLiteral("Demo"), false), QStringLiteral("Demo"));
  EXPECT_EQ(productKeyPath(QStringLiteral("Demo"), true), QStringLiteral("Toolkit\\Demo"));
  EXPECT_EQ(smartFieldToken(QStringLiteral("Client")), QStringLiteral("<!Client!>"));
  EXPECT_EQ(smartFieldValueName(3), QStringLiteral("SmartField3"));
  EXPECT_EQ(positionCaptions().value(AfterConclusion), QStringLiteral("After Conclusion"));
  // One caption per position: a position added without its caption fails here.
  EXPECT_EQ(positionCaptions().size(), kPositionCount);
}

TEST(SettingsTree, ProductKeyCheckIsTheCommonRule) {
  EXPECT_EQ(checkProductKey(QStringLiteral("A/B")), ProductKeyProblem::Separator);
  EXPECT_TRUE(isUsableProductKey(QStringLiteral("Demo")));
}
