/*
 * Loads a Product's stored topics from up to two keys and joins them into one list for editing.
 * ReadTopicLists() fills the tables and counts, and topics() turns the rows into WizardTopic
 * entries in the same order.
 */
#include "toolkit/wizard/ProductReg.h"

#include "settings/SettingsTree.h"

WizardTopicList TopicTables::topics() const {
  WizardTopicList list;
  auto take = [&list](const QPair<QString, StoredSetting> &row) {
    WizardTopic t;
    t.name = row.first;
    t.path = row.second.text;
    // The list size before the append is the zero-based position, counted on across both tables:
    // after 3 rows of the first, the second starts at 3.
    t.storedPosition = int(list.size());
    t.storedName = row.first;
    t.storedPath = row.second;
    list.append(t);
  };
  for (const auto &row : TopicTable)
    take(row);
  if (ToolkitTopicsExist)
    for (const auto &row : ToolkitTopicTable)
      take(row);
  return list;
}

TopicTables ReadTopicLists(const QString &productRegKey, bool isDeveloper) {
  TopicTables t;
  const QString base = productRegKey + QLatin1Char('\\');
  t.TopicTable = GetAllStoredMachineSettings(tree::kApp, base + tree::kTopics);
  if (!isDeveloper)
    t.ToolkitTopicTable = GetAllStoredMachineSettings(tree::kApp, base + tree::kToolkitTopics);
  t.ToolkitTopicsExist = !t.ToolkitTopicTable.isEmpty();
  t.TopicCount = int(t.TopicTable.size());
  if (t.ToolkitTopicsExist) {
    t.ToolkitTopicCount = int(t.ToolkitTopicTable.size());
    // With 5 rows under Topics and 2 under Toolkit\Topics this gives 7, and standardCount()
    // returns 7 - 2 = 5.
    t.TopicCount += t.ToolkitTopicCount;
  }
  return t;
}
