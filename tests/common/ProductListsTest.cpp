/*
 * Fills a temporary registry with rows for installed and Toolkit Products and checks the combined
 * list read back from it. Installed Products come first and Toolkit Products follow, so a position
 * alone tells which kind it designates. The first test reads the list with unusable rows left out,
 * the second with every row kept.
 */
#include "common/ProductLists.h"

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "tests/support/TempRegistry.h"

namespace {

// Stores each pair as a display name with its key, in the order given, which the tests expect to
// get back.
void list(const QString &section, std::initializer_list<std::pair<const char *, const char *>> rows) {
  for (const auto &r : rows)
    SaveMachineSetting(QStringLiteral("Tovu"), section, QString::fromUtf8(r.first), QString::fromUtf8(r.second));
}

TEST(ProductLists, InstalledFirstThenToolkitAndTheDesignationRule) {
  const struct {
    std::initializer_list<std::pair<const char *, const char *>> installed, toolkit;
    QStringList names, paths;
    int toolkitCount;
    QList<bool> toolkitAt; // what each position designates: a Toolkit Product or not
  } cases[] = {
      {{}, {}, {}, {}, 0, {}},
      {{{"A", "KA"}, {"B", "KB"}}, {}, {"A", "B"}, {"KA", "KB"}, 0, {false, false}},
      {{}, {{"T1", "K1"}, {"T2", "K2"}}, {"T1", "T2"}, {"Toolkit\\K1", "Toolkit\\K2"}, 2, {true, true}},
      {{{"A", "KA"}, {"B", "KB"}}, {{"T", "KT"}}, {"A", "B", "T"}, {"KA", "KB", "Toolkit\\KT"}, 1, {false, false, true}},
      // A row without a usable key names no Product: it is not offered and hides no other.
      {{{"A", "KA"}, {"Broken", ""}, {"C", "KC"}}, {}, {"A", "C"}, {"KA", "KC"}, 0, {false, false}},
      {{{"Broken", ""}}, {{"T", ""}, {"U", "KU"}}, {"U"}, {"Toolkit\\KU"}, 1, {true}},
      {{{"Nested", "A\\B"}, {"Bracket", "A]B"}, {"Reserved", "toolkit"}, {"B", "KB"}}, {}, {"Bracket", "B"}, {"A]B", "KB"}, 0, {false, false}},
      // Display names are never compared: two entries.
      {{{"Same", "K1"}, {"Same ", "K2"}}, {{"Same", "K3"}}, {"Same", "Same ", "Same"}, {"K1", "K2", "Toolkit\\K3"}, 1,
       {false, false, true}},
  };
  for (const auto &c : cases) {
    // A new store for each case keeps the rows of earlier cases out of the list.
    TempRegistry store;
    list(QStringLiteral("Products"), c.installed);
    list(QStringLiteral("Toolkit\\Products"), c.toolkit);
    const ProductLists l = ReadProductLists();
    EXPECT_EQ(l.displayNames(), c.names);
    // ProductCount covers both kinds, Toolkit Products included: two installed and one Toolkit
    // Product give 3 here and 1 in ToolkitProductCount.
    EXPECT_EQ(l.ProductCount, c.names.size());
    EXPECT_EQ(l.ToolkitProductCount, c.toolkitCount);
    EXPECT_EQ(l.ToolkitProductsExist, c.toolkitCount > 0);
    QStringList paths;
    QList<bool> toolkitAt;
    for (int i = 0; i < l.ProductCount; ++i) {
      paths << l.productKeyPath(i);
      toolkitAt << l.isToolkit(i);
    }
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(toolkitAt, c.toolkitAt);
    // positionOf() has to undo productKeyPath(). The Toolkit prefix keeps the paths of the two
    // kinds apart.
    for (int i = 0; i < c.paths.size(); ++i)
      EXPECT_EQ(l.positionOf(c.paths[i]), i) << c.paths[i].toStdString();
    // Positions just past the end and before the start give an empty path.
    EXPECT_EQ(l.productKeyPath(l.ProductCount), QString());
    EXPECT_EQ(l.productKeyPath(-1), QString());
  }
}

// With ProductRows::All, rows with an empty or nested key keep their place and count towards the
// totals. They are marked as not usable and have an empty path, while productKey() still gives the
// key as stored.
TEST(ProductLists, TheToolkitReadsEveryRow) {
  TempRegistry store;
  list(QStringLiteral("Products"), {{"A", "KA"}, {"Broken", ""}, {"Nested", "A\\B"}});
  list(QStringLiteral("Toolkit\\Products"), {{"T", ""}, {"U", "KU"}});
  const ProductLists l = ReadProductLists(ProductRows::All);
  EXPECT_EQ(l.displayNames(), (QStringList{"A", "Broken", "Nested", "T", "U"}));
  EXPECT_EQ(l.ProductCount, 5);
  EXPECT_EQ(l.ToolkitProductCount, 2);
  EXPECT_TRUE(l.ToolkitProductsExist);
  const bool usable[] = {true, false, false, false, true};
  const char *paths[] = {"KA", "", "", "", "Toolkit\\KU"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(l.isUsable(i), usable[i]) << i;
    EXPECT_EQ(l.productKeyPath(i), QString::fromUtf8(paths[i])) << i;
  }
  EXPECT_EQ(l.productKey(2), "A\\B");
  // Three rows have an empty path, yet looking up an empty path must find none of them.
  EXPECT_EQ(l.positionOf(QString()), -1);
}

} // namespace
