/*
 * Checks how stored settings turn into the LoadedProduct that loader::readProduct returns. The
 * storage tests write machine settings under "Tovu" while a TempRegistry is in place, take the
 * product lists from there, read a product by its index and compare its fields. Writer and reader
 * meet only in that store, so it has to exist before the first SaveMachineSetting and live until
 * the product is read. The flag and tick rules are also checked on bare strings, which helps to
 * tell a change in parsing from a change in the mapping.
 */
#include "main/shell/ProductLoader.h"

#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "settings/Settings.h"
#include "tests/support/HomeAs.h"
#include "tests/support/TempRegistry.h"

namespace {

using Options = std::map<QString, QString>;
using Field = std::function<QVariant(const LoadedProduct &)>;

// Installs one Product "P" with the given option values and reads it.
LoadedProduct load(const Options &options, bool withSmartFields = false) {
  // The stored value "P", not the entry name "Product", names the keys used below, P\Options and
  // P\SmartFields. The caller must hold a store with no other product in it, or index 0 may be a
  // different one.
  SaveMachineSetting(QStringLiteral("Tovu"), QStringLiteral("Products"), QStringLiteral("Product"), QStringLiteral("P"));
  for (const auto &[name, value] : options)
    SaveMachineSetting(QStringLiteral("Tovu"), QStringLiteral("P\\Options"), name, value);
  // One entry here is enough to make the SmartFields box available. Without it the box comes out
  // unticked and disabled even where DefaultSmartFields is 1.
  if (withSmartFields)
    SaveMachineSetting(QStringLiteral("Tovu"), QStringLiteral("P\\SmartFields"), QStringLiteral("SmartField1"),
                       QStringLiteral("<!Client!>"));
  return loader::readProduct(ReadProductLists(), 0);
}

// A flag is set when it is 1 or cannot be read as a number, so a missing option leaves its feature
// on, while 0 and 2 turn it off. A tick has three results: 1, 0, and -1 for anything else, which
// lets a caller tell a stored 0 from no usable value.
TEST(ProductLoader, FlagAndTickRules) {
  EXPECT_TRUE(loader::flagSet(QStringLiteral("1")));
  EXPECT_TRUE(loader::flagSet(QString()));          // missing: set
  EXPECT_TRUE(loader::flagSet(QStringLiteral("yes"))); // no number: set
  EXPECT_FALSE(loader::flagSet(QStringLiteral("0")));
  EXPECT_FALSE(loader::flagSet(QStringLiteral("2")));
  EXPECT_EQ(loader::tickValue(QStringLiteral("1")), 1);
  EXPECT_EQ(loader::tickValue(QStringLiteral("0")), 0);
  EXPECT_EQ(loader::tickValue(QString()), -1);
  EXPECT_EQ(loader::tickValue(QStringLiteral("x")), -1);
  EXPECT_EQ(loader::tickValue(QStringLiteral("2")), -1);
}

// Each row stores only the options it is about, so the defaults of the missing ones are checked
// along the way. They differ by box: with no default stored, the cover is unticked, while the TOC
// is ticked if AllowNoTOC is 1 and unticked if it is 0. A value of 0 in an AllowNo option disables
// the box, and its Default option then decides the tick.
TEST(ProductLoader, OptionMapping) {
  // Set before any product is read, because the fallback output document lies below the user's
  // home; otherwise the expected path would depend on who runs the test.
  const HomeAs user("/home/reader");
  const QString out = QStringLiteral("/home/reader/Documents/output.doc"); // output.doc in the user's documents
  // Mind the numbering in the rows. Cover pages are stored from 1 but indexed from 0, so
  // CoverPage3 lands in CoverPaths[2], and DefaultCoverPage is already an index: 2 selects "Three"
  // in {"One", "", "Three"}. User-defined sections keep their stored number, so UserDefined4 is
  // UserDef[4]. The row with " 02" as the default cover also stores CoverPage3Name, because an
  // index beyond the list would give -1.
  const struct {
    const char *what;
    Options options;
    // Picks what the row compares. Several members go into one QVariantList, so a single
    // comparison covers them together: {true, false} from checked and enabled means ticked and
    // locked.
    Field field;
    // Needs the same shape and order as the value from field, since lists are compared element by
    // element.
    QVariant expected;
    // Last and defaulted, so that rows without a SmartField entry can leave it out.
    bool smartFields = false;
  } cases[] = {
      {"nothing stored: cover unticked, enabled", {}, [](auto &p) { return QVariantList{p.CoverPage.checked, p.CoverPage.enabled}; }, QVariantList{false, true}},
      {"cover ticked and locked", {{"AllowNoCoverPage", "0"}, {"DefaultCover", "1"}}, [](auto &p) { return QVariantList{p.CoverPage.checked, p.CoverPage.enabled}; }, QVariantList{true, false}},
      {"TOC ticked by default while changeable", {{"AllowNoTOC", "1"}}, [](auto &p) { return QVariantList{p.TOC.checked, p.TOC.enabled}; }, QVariantList{true, true}},
      {"TOC locked without default: unticked", {{"AllowNoTOC", "0"}}, [](auto &p) { return QVariantList{p.TOC.checked, p.TOC.enabled}; }, QVariantList{false, false}},
      {"TOC hidden", {{"ShowTOC", "0"}}, [](auto &p) { return p.TOC.visible; }, false},
      {"flag that is no number counts as set", {{"ShowTOC", "maybe"}}, [](auto &p) { return p.TOC.visible; }, true},
      {"flag 2 counts as not set", {{"ShowTOC", "2"}}, [](auto &p) { return p.TOC.visible; }, false},
      {"content summary locked", {{"AllowNoContentSummary", "0"}, {"DefaultContentSummary", "1"}}, [](auto &p) { return QVariantList{p.CourseBrief.checked, p.CourseBrief.enabled}; }, QVariantList{true, false}},
      {"conclusion hidden", {{"ShowConclusion", "0"}}, [](auto &p) { return p.Conclusion.visible; }, false},
      {"three cover names, the second empty", {{"CoverPage1Name", "One"}, {"CoverPage3Name", "Three"}, {"CoverPage3", "/c3.doc"}, {"DefaultCoverPage", "2"}},
       [](auto &p) { return QVariantList{p.coverPageNames, p.coverPageSelected, p.options.CoverPaths[2]}; },
       QVariantList{QStringList{"One", "", "Three"}, 2, "/c3.doc"}},
      {"cover page beyond the list: no selection", {{"DefaultCoverPage", "7"}}, [](auto &p) { return p.coverPageSelected; }, -1},
      {"alternate cover locked", {{"AllowUseAlternateCoverPage", "0"}}, [](auto &p) { return QVariantList{p.coverPageListEnabled, p.coverPageSelected}; }, QVariantList{false, 0}},
      {"section shown under its name", {{"UserDefined4", "Warranty"}}, [](auto &p) { return p.UserDef[4].caption; }, "Warranty"},
      {"section not shown: Undefined, still visible", {{"UserDefined4", "Warranty"}, {"ShowUserDefined4", "0"}}, [](auto &p) { return QVariantList{p.UserDef[4].caption, p.UserDef[4].visible}; }, QVariantList{"Undefined", true}},
      {"section ticked and locked", {{"AllowNoUserDefined5", "0"}, {"DefaultUserDef5", "1"}}, [](auto &p) { return QVariantList{p.UserDef[5].checked, p.UserDef[5].enabled}; }, QVariantList{true, false}},
      {"ampersand kept as it stands", {{"UserDefined1", "Q&A"}}, [](auto &p) { return p.UserDef[1].caption; }, "Q&A"},
      {"section paths and positions", {{"UserDefined2Path", "/u2.doc"}, {"UserDefined2Pos", "3"}}, [](auto &p) { return QVariantList{p.options.UserDefinedPaths[2], p.options.UserDefinedPositions[2]}; }, QVariantList{"/u2.doc", 3}},
      // A position outside 0 to 4 stays as stored, so no place of the compile takes that section.
      {"position missing or no number: 0; outside 0 to 4: as stored", {{"UserDefined3Pos", "9"}, {"UserDefined4Pos", "-1"}, {"UserDefined5Pos", "after"}},
       [](auto &p) { return QVariantList{p.options.UserDefinedPositions[2], p.options.UserDefinedPositions[3], p.options.UserDefinedPositions[4], p.options.UserDefinedPositions[5]}; },
       QVariantList{0, 9, -1, 0}},
      {"positions with leading zeros or blanks", {{"UserDefined2Pos", "03"}, {"UserDefined8Pos", " 4"}, {"DefaultCoverPage", " 02"}, {"CoverPage3Name", "Three"}},
       [](auto &p) { return QVariantList{p.options.UserDefinedPositions[2], p.options.UserDefinedPositions[8], p.coverPageSelected}; },
       QVariantList{3, 4, 2}},
      {"product title locked", {{"AllowChangeCourseName", "0"}, {"DefaultCourseName", "Title"}}, [](auto &p) { return QVariantList{p.courseName, p.courseNameEnabled}; }, QVariantList{"Title", false}},
      {"product title hidden", {{"ShowCourseName", "0"}}, [](auto &p) { return p.courseNameVisible; }, false},
      {"output document stored", {{"DefaultOutputFile", "/srv/out.doc"}}, [](auto &p) { return p.outputDocument; }, "/srv/out.doc"},
      {"output document missing", {}, [](auto &p) { return p.outputDocument; }, out},
      {"document paths", {{"TOCPath", "/t.doc"}, {"ContentSummaryPath", "/s.doc"}, {"ConclusionPath", "/c.doc"}, {"TemplatePath", "/m.dot"}},
       [](auto &p) { return QStringList{p.options.ProductTOCPath, p.options.ProductContentSummaryPath, p.options.ProductConclusionPath, p.options.ProductTemplatePath}; },
       QStringList{"/t.doc", "/s.doc", "/c.doc", "/m.dot"}},
      {"no SmartFields: unticked, disabled", {{"DefaultSmartFields", "1"}}, [](auto &p) { return QVariantList{p.SmartFieldChk.checked, p.SmartFieldChk.enabled}; }, QVariantList{false, false}},
      {"SmartFields ticked by default", {}, [](auto &p) { return QVariantList{p.SmartFieldChk.checked, p.SmartFieldChk.enabled}; }, QVariantList{true, true}, true},
      {"SmartFields not by default", {{"DefaultSmartFields", "0"}}, [](auto &p) { return QVariantList{p.SmartFieldChk.checked, p.SmartFieldChk.enabled}; }, QVariantList{false, true}, true},
  };
  for (const auto &c : cases) {
    // A new store for each row: an option left over from an earlier one, such as ShowTOC = 0,
    // would change the defaults that later rows rely on.
    TempRegistry store;
    const LoadedProduct p = load(c.options, c.smartFields);
    EXPECT_EQ(c.field(p), c.expected) << c.what;
  }
}

// One product comes from the installed list and one from the toolkit list, each with topics in two
// places, to show which topics are read for which kind and in what order.
TEST(ProductLoader, TopicsOfBothListsInOrder) {
  TempRegistry store;
  const QString app = QStringLiteral("Tovu");
  SaveMachineSetting(app, QStringLiteral("Products"), QStringLiteral("Installed"), QStringLiteral("I"));
  SaveMachineSetting(app, QStringLiteral("Toolkit\\Products"), QStringLiteral("Made"), QStringLiteral("M"));
  // Deliberately not alphabetical, so that a reader that sorted the names would fail; the topics
  // must keep the order in which they were stored.
  for (const char *t : {"c", "a", "b"})
    SaveMachineSetting(app, QStringLiteral("I\\Topics"), QString::fromLatin1(t), QStringLiteral("/%1.doc").arg(QLatin1String(t)));
  for (const char *t : {"z", "y"})
    SaveMachineSetting(app, QStringLiteral("I\\Toolkit\\Topics"), QString::fromLatin1(t), QStringLiteral("/%1.doc").arg(QLatin1String(t)));
  SaveMachineSetting(app, QStringLiteral("Toolkit\\M\\Topics"), QStringLiteral("only"), QStringLiteral("/only.doc"));
  // A decoy: a toolkit product takes its topics from Toolkit\M\Topics alone, so this entry must
  // not turn up in its list.
  SaveMachineSetting(app, QStringLiteral("Toolkit\\M\\Toolkit\\Topics"), QStringLiteral("never"), QStringLiteral("/n.doc"));

  // Installed products come first and toolkit products follow, which makes "I" index 0 and "M"
  // index 1.
  const ProductLists lists = ReadProductLists();
  const LoadedProduct installed = loader::readProduct(lists, 0);
  EXPECT_EQ(installed.topicNames, (QStringList{"c", "a", "b", "z", "y"}));
  // Names and paths run in parallel. The product's own three topics fill 0 to 2, so index 3 is the
  // first toolkit topic, "z". With value() a list that is too short gives an empty string and a
  // failed check instead of an access out of range.
  EXPECT_EQ(installed.topicPaths.value(3), QStringLiteral("/z.doc"));
  // The total includes the toolkit topics: 3 + 2 = 5.
  EXPECT_EQ(installed.TopicCount, 5);
  EXPECT_EQ(installed.ToolkitTopicCount, 2);

  const LoadedProduct made = loader::readProduct(lists, 1);
  EXPECT_TRUE(made.isToolkit);
  EXPECT_EQ(made.topicNames, QStringList{QStringLiteral("only")});
  EXPECT_FALSE(made.ToolkitTopicsExist);
}

} // namespace
