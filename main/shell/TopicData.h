#pragma once
// The topics of the loaded Product, shared by the main window and the Build
// steps: names, ticked flags (1 or 0) and document paths, parallel lists in
// topic order.

#include <QList>
#include <QStringList>

struct TopicTable {
  QStringList names;
  QList<int> ticked;
  QStringList paths;

  int size() const { return int(names.size()); }
  void clear() {
    names.clear();
    ticked.clear();
    paths.clear();
  }
};

namespace MainWindowViewModule {

inline constexpr int kTopicRows = 18; // topic rows on a page of the main window

extern TopicTable TopicData;
extern int TopicDataCount;

// Adds the number of topics of TopicData to TopicDataCount.
void CountTopics();

} // namespace MainWindowViewModule
