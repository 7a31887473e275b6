/*
 * Carries a Product's topic dependencies over from the stored tables to an edited topic list and
 * stores both. RewriteTopicList runs the whole path: StoredDependencies reads the old tables,
 * prerequisites() translates their numbers into positions in the edited list, and only then are
 * the old keys deleted and the topics written. WriteDependencyTables finishes with the new tables.
 * The numbers change meaning on the way: in the old tables they are whatever was stored, in the
 * result they are positions from 0.
 */
#include "toolkit/wizard/TopicList.h"

#include <QSet>
#include <algorithm>

#include "common/OptionValues.h"
#include "settings/SettingsTree.h"

namespace {

// Stored numbers above this are taken as unusable.
constexpr int kNumberLimit = 1000000;

// Names that differ only in case become one key, so the lookups and the test for distinct names
// treat them as the same topic.
QString fold(const QString &name) { return name.toCaseFolded(); }

QString section(const QString &productRegKey, const QString &sub) { return productRegKey + QLatin1Char('\\') + sub; }

} // namespace

QString joinTopicNumbers(QList<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  // std::unique drops only equal neighbours, so the sort must come first: 4, 1, 4, 2 becomes 1, 2,
  // 4, 4 and then "1 2 4".
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  QStringList parts;
  for (int n : numbers)
    parts << QString::number(n);
  return parts.join(QLatin1Char(' '));
}

QList<int> parseTopicNumbers(const QString &text, int count) {
  QList<int> numbers;
  for (const QString &piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (const auto n = options::parseNumber(piece, count))
      numbers << *n;
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

StoredDependencies::StoredDependencies(const SettingsTable &indexTable, const SettingsTable &matrix,
                                       const QStringList &storedNames) {
  for (const auto &row : indexTable) {
    const auto n = options::parseNumber(row.second, kNumberLimit);
    const QString name = fold(row.first);
    // The first usable row wins for its name and for its number, which keeps the two hashes exact
    // inverses. After "A" with 1, a row "B" with 1 and a row "a" with 2 are both skipped.
    if (!n || nameOfNumber_.contains(*n) || numberOfName_.contains(name))
      continue; // a bad or repeated row describes no topic
    numberOfName_.insert(name, *n);
    nameOfNumber_.insert(*n, name);
  }
  QSet<QString> seen;
  bool distinct = true;
  for (const QString &name : storedNames)
    if (const QString folded = fold(name); !seen.contains(folded))
      seen.insert(folded);
    else
      distinct = false;
  // Without a usable row a lookup by name would find no number for any topic, so prerequisites()
  // then takes storedPosition as the number.
  byName_ = distinct && !numberOfName_.isEmpty();
  for (const auto &row : matrix) {
    const auto n = options::parseNumber(row.first, kNumberLimit);
    if (n && !matrix_.contains(*n))
      matrix_.insert(*n, row.second);
  }
}

StoredDependencies StoredDependencies::read(const QString &productRegKey, bool isDeveloper) {
  QStringList names;
  for (const WizardTopic &t : ReadTopicLists(productRegKey, isDeveloper).topics())
    names << t.name;
  return StoredDependencies(GetAllMachineSettings(tree::kApp, section(productRegKey, tree::kIndexTable)),
                            GetAllMachineSettings(tree::kApp, section(productRegKey, tree::kMatrix)), names);
}

// Works in two passes, since a prerequisite may stand after the topic that needs it and the map of
// old numbers must be complete first. Example: A, B, C were stored as 0, 1, 2 and row 2 holds "0
// 1". If A is deleted and C moved to the front, old 2 maps to 0 and old 1 to 1, so C gets position
// 1 and the lost 0 is dropped.
QList<QList<int>> StoredDependencies::prerequisites(const WizardTopicList &topics) const {
  // Where each stored topic stands now, by its old number.
  QHash<int, int> positionOfNumber;
  QList<int> numberOfTopic(topics.size(), -1);
  for (int p = 0; p < topics.size(); ++p) {
    const WizardTopic &t = topics[p];
    if (t.storedPosition < 0)
      continue;
    int number = -1;
    if (!byName_)
      number = t.storedPosition;
    else if (const auto it = numberOfName_.constFind(fold(t.storedName)); it != numberOfName_.cend())
      number = *it;
    // When two topics claim one old number, the first keeps it; the later one stays at -1 and gets
    // no prerequisites.
    if (number < 0 || positionOfNumber.contains(number))
      continue;
    numberOfTopic[p] = number;
    positionOfNumber.insert(number, p);
  }

  QList<QList<int>> result(topics.size());
  for (int p = 0; p < topics.size(); ++p) {
    if (numberOfTopic[p] < 0)
      continue;
    // A number without a Matrix row gives an empty text here, and so no prerequisites.
    const QString list = matrix_.value(numberOfTopic[p]);
    for (int old : parseTopicNumbers(list, kNumberLimit)) {
      const auto it = positionOfNumber.constFind(old);
      if (it != positionOfNumber.cend() && *it != p)
        result[p] << *it;
    }
    // Ascending old numbers need not be ascending positions once topics have been reordered.
    std::sort(result[p].begin(), result[p].end());
  }
  return result;
}

void WriteDependencyTables(const QString &productRegKey, const QStringList &names,
                           const QList<QList<int>> &prerequisites) {
  const QString index = section(productRegKey, tree::kIndexTable);
  const QString matrix = section(productRegKey, tree::kMatrix);
  // Both keys go first, so that a list that became shorter leaves no rows of its former topics
  // behind.
  DeleteMachineSetting(tree::kApp, index, QString());
  DeleteMachineSetting(tree::kApp, matrix, QString());
  for (int p = 0; p < names.size(); ++p) {
    SaveMachineSetting(tree::kApp, index, names[p], QString::number(p));
    // Each name gets a Matrix row, an empty one when it has no prerequisites or when
    // `prerequisites` is shorter than `names`.
    SaveMachineSetting(tree::kApp, matrix, QString::number(p),
                       p < prerequisites.size() ? joinTopicNumbers(prerequisites[p]) : QString());
  }
}

void RewriteTopicList(const QString &productRegKey, bool isDeveloper, int standardCount,
                      const WizardTopicList &topics) {
  // Must run before the deletions below: it reads the stored topic list and both tables, and the
  // old numbers can be resolved only from them.
  const QList<QList<int>> prerequisites = StoredDependencies::read(productRegKey, isDeveloper).prerequisites(topics);
  const QString own = section(productRegKey, tree::kTopics);
  const QString added = section(productRegKey, tree::kToolkitTopics);
  DeleteMachineSetting(tree::kApp, own, QString());
  DeleteMachineSetting(tree::kApp, added, QString());
  // A single topic always stands under Topics.
  const bool allOwn = isDeveloper || topics.size() == 1;
  QStringList names;
  for (int p = 0; p < topics.size(); ++p) {
    const WizardTopic &t = topics[p];
    // For an installed Product with standardCount 2 and four topics, positions 0 and 1 go under
    // Topics, 2 and 3 under Toolkit\Topics. The names are collected in the same loop, so position
    // p means the same topic in the tables.
    SaveStoredMachineSetting(tree::kApp, allOwn || p < standardCount ? own : added, t.name, t.path, t.storedPath);
    names << t.name;
  }
  WriteDependencyTables(productRegKey, names, prerequisites);
}
