#pragma once
// Storing an edited topic list with its dependency tables.
//
// Dependencies\IndexTable maps each topic name to its number and
// Dependencies\Matrix each number to the numbers of the topic's
// prerequisites, ascending, separated by single blanks. Whatever the stored
// tables held, the Toolkit writes them back numbered by position: the topic
// at position p has number p, row p of both keys describes it, and every
// prerequisite names the position of the same prerequisite topic. Topics
// keep their identity (WizardTopic::storedPosition) from load to rewrite,
// so a rename, a reorder or a deletion never hands a topic another topic's
// prerequisites; a prerequisite that was deleted is dropped.

#include <QHash>
#include <QList>
#include <QString>

#include "settings/Settings.h"
#include "toolkit/wizard/ProductReg.h"

// "1 2 4": the numbers ascending, each once, separated by single blanks.
QString joinTopicNumbers(QList<int> numbers);
// The numbers of a stored prerequisite list that name a topic below `count`;
// pieces that are no strict number, or too large, are left out. Ascending,
// each once.
QList<int> parseTopicNumbers(const QString &text, int count);

// A Product's dependency tables as stored, read strictly: rows whose number
// is no plain decimal number are ignored.
class StoredDependencies {
public:
  StoredDependencies() = default;
  // `storedNames`: the names of the stored topic list, in order. When two of
  // them are alike (a Topics and a Toolkit\Topics value of one name, only
  // possible through an imported file), the IndexTable, which holds a name
  // once, cannot tell those topics apart: the tables are then taken as
  // numbered by stored position, as the Toolkit writes them.
  StoredDependencies(const SettingsTable &indexTable, const SettingsTable &matrix,
                     const QStringList &storedNames = QStringList());
  // The tables and topic list of the Product at `productRegKey` (see
  // ReadTopicLists for `isDeveloper`).
  static StoredDependencies read(const QString &productRegKey, bool isDeveloper);

  // The prerequisites of each topic of `topics`, as positions in that list,
  // ascending. A topic made on the page has none; a prerequisite that is no
  // longer in the list is dropped, and so is a topic's own position.
  QList<QList<int>> prerequisites(const WizardTopicList &topics) const;

private:
  // When the IndexTable has usable rows and the stored names are distinct,
  // topics are known by their stored names; otherwise the tables are taken
  // as numbered by stored position.
  bool byName_ = false;
  QHash<QString, int> numberOfName_; // folded name -> number
  QHash<int, QString> nameOfNumber_; // number -> folded name
  QHash<int, QString> matrix_;       // number -> prerequisite list
};

// Replaces the dependency tables of the Product at `productRegKey` with one
// row per topic of `names`, numbered by position, `prerequisites[p]` being
// the positions topic p depends on.
void WriteDependencyTables(const QString &productRegKey, const QStringList &names,
                           const QList<QList<int>> &prerequisites);

// Stores an edited topic list: deletes the Product's Topics and
// Toolkit\Topics keys and writes the list again, in order (an installed
// Product's first `standardCount` topics under Topics, the rest under
// Toolkit\Topics; a Toolkit Product's all, and a single topic, under
// Topics), then rewrites the dependency tables for the new list. Paths that
// were not changed keep their stored form. Runs no transaction of its own: the caller groups it.
void RewriteTopicList(const QString &productRegKey, bool isDeveloper, int standardCount,
                      const WizardTopicList &topics);
