/*
 * Turns the stored settings of one Product into a plain LoadedProduct. readProduct first settles
 * the key path, on which the later reads are built, then takes the topic tables whole and the
 * options one by one through OptionReader, which is bound to the Product's options section.
 * Nothing is written back or kept between calls.
 */
#include "main/shell/ProductLoader.h"

#include <QDir>
#include <QStandardPaths>

#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace loader {

QString fallbackOutputDocument() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // With no documents location the home folder stands in; an empty path would make QDir use the
  // working directory.
  if (docs.isEmpty())
    docs = QDir::homePath();
  return QDir(docs).filePath(QStringLiteral("output.doc"));
}

namespace {

class OptionReader {
public:
  explicit OptionReader(const QString &productKeyPath)
      : section_(productKeyPath + QLatin1Char('\\') + tree::kOptions) {}

  QString text(const QString &name, const QString &defaultText = QString()) const {
    return GetMachineSetting(tree::kApp, section_, name, defaultText);
  }
  // The default text "1" makes a missing entry read as set.
  bool flag(const QString &name) const { return flagSet(text(name, QStringLiteral("1"))); }
  // The two defaults act at different stages: defaultText replaces a missing entry before it is
  // read, fallback applies when tickValue returns a negative number for the text.
  bool tick(const QString &name, bool fallback, const QString &defaultText = QString()) const {
    const int v = tickValue(text(name, defaultText));
    return v < 0 ? fallback : v == 1;
  }
  int position(const QString &name) const { return options::position(text(name)); }

private:
  QString section_;
};

} // namespace

LoadedProduct readProduct(const ProductLists &lists, int position) {
  LoadedProduct p;
  p.isToolkit = lists.isToolkit(position);
  p.productKeyPath = lists.productKeyPath(position);
  if (p.productKeyPath.isEmpty())
    p.productKeyPath = QStringLiteral("\\"); // names no key: every read gives its default

  // Topics.
  const QString base = p.productKeyPath + QLatin1Char('\\');
  const SettingsTable own = GetAllMachineSettings(tree::kApp, base + tree::kTopics);
  // A toolkit Product gets an empty table here, so its added count stays 0.
  const SettingsTable added = p.isToolkit ? SettingsTable() : GetAllMachineSettings(tree::kApp, base + tree::kToolkitTopics);
  p.ToolkitTopicsExist = !added.isEmpty();
  p.ToolkitTopicCount = int(added.size());
  // The total includes the added topics: 5 own and 2 added give 7, with ToolkitTopicCount 2.
  p.TopicCount = int(own.size()) + p.ToolkitTopicCount;
  // Own topics go first, so the added ones are the last ToolkitTopicCount entries; name and path
  // are appended together to keep both lists on the same index.
  for (const SettingsTable *table : {&own, &added})
    for (const auto &row : *table) {
      p.topicNames << row.first;
      p.topicPaths << row.second;
    }

  // Must follow the replacement of an empty key path, since the reader builds its section from the
  // path once.
  const OptionReader o(p.productKeyPath);

  // Cover pages.
  p.CoverPage.checked = o.tick(QStringLiteral("DefaultCover"), false);
  p.CoverPage.enabled = o.flag(QStringLiteral("AllowNoCoverPage"));
  for (int n = 1; n <= tree::kCoverPageCount; ++n) {
    p.coverPageNames << o.text(tree::coverPageName(n));
    // Covers are numbered from 1 but stored from 0, so cover 1 lands in CoverPaths[0]; the count
    // must not exceed that array's size.
    p.options.CoverPaths[n - 1] = o.text(tree::coverPage(n));
  }
  p.coverPageListEnabled = o.flag(QStringLiteral("AllowUseAlternateCoverPage"));
  const int cover = o.position(QStringLiteral("DefaultCoverPage"));
  // The stored value is already zero-based: 2 selects the third cover, while 3 is out of range and
  // selects none.
  p.coverPageSelected = cover >= 0 && cover < tree::kCoverPageCount ? cover : -1;

  // Table of contents, content summary, conclusion.
  const bool allowNoToc = o.flag(QStringLiteral("AllowNoTOC"));
  // Only a missing or unreadable tick differs between the branches: ticked if the user may change
  // it, otherwise unticked. A stored "0" or "1" counts the same in both.
  p.TOC.checked = allowNoToc ? o.tick(QStringLiteral("DefaultTOC"), true, QStringLiteral("1"))
                             : o.tick(QStringLiteral("DefaultTOC"), false);
  p.TOC.enabled = allowNoToc;
  p.TOC.visible = o.flag(QStringLiteral("ShowTOC"));
  p.options.ProductTOCPath = o.text(QStringLiteral("TOCPath"));

  p.CourseBrief.checked = o.tick(QStringLiteral("DefaultContentSummary"), false);
  p.CourseBrief.enabled = o.flag(QStringLiteral("AllowNoContentSummary"));
  p.CourseBrief.visible = o.flag(QStringLiteral("ShowContentSummary"));
  p.options.ProductContentSummaryPath = o.text(QStringLiteral("ContentSummaryPath"));

  p.Conclusion.checked = o.tick(QStringLiteral("DefaultConclusion"), false);
  p.Conclusion.enabled = o.flag(QStringLiteral("AllowNoConclusion"));
  p.Conclusion.visible = o.flag(QStringLiteral("ShowConclusion"));
  p.options.ProductConclusionPath = o.text(QStringLiteral("ConclusionPath"));

  // User-defined sections. A section that is not to be shown keeps its box,
  // captioned "Undefined".
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    // The section number is the index here, so slot 0 stays unused.
    p.options.UserDefinedPaths[n] = o.text(tree::userDefinedPath(n));
    // Taken as stored: a number outside 0 to 4 names no place, so the
    // section is never inserted.
    p.options.UserDefinedPositions[n] = o.position(tree::userDefinedPos(n));
    BoxState &box = p.UserDef[n];
    box.checked = o.tick(tree::defaultUserDef(n), false);
    box.enabled = o.flag(tree::allowNoUserDefined(n));
    box.caption = o.flag(tree::showUserDefined(n)) ? o.text(tree::userDefinedName(n)) : QStringLiteral("Undefined");
  }

  // Product title, output document, template.
  p.courseName = o.text(QStringLiteral("DefaultCourseName"));
  p.courseNameEnabled = o.flag(QStringLiteral("AllowChangeCourseName"));
  p.courseNameVisible = o.flag(QStringLiteral("ShowCourseName"));
  p.outputDocument = o.text(QStringLiteral("DefaultOutputFile"));
  // Catches a stored but empty name as well as a missing one.
  if (p.outputDocument.isEmpty())
    p.outputDocument = fallbackOutputDocument();
  p.options.ProductTemplatePath = o.text(QStringLiteral("TemplatePath"));

  // SmartFields can be chosen only when the Product has some.
  if (!GetAllMachineSettings(tree::kApp, base + tree::kSmartFields).isEmpty()) {
    p.SmartFieldChk.checked = o.tick(QStringLiteral("DefaultSmartFields"), true, QStringLiteral("1"));
    p.SmartFieldChk.enabled = true;
  } else {
    // DefaultSmartFields is not consulted here, so even a stored "1" leaves the box unticked.
    p.SmartFieldChk.checked = false;
    p.SmartFieldChk.enabled = false;
  }
  return p;
}

} // namespace loader
