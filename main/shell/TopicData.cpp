/*
 * Holds the shared topic table and a running total, which nothing here resets.
 */
#include "main/shell/TopicData.h"

namespace MainWindowViewModule {

TopicTable TopicData;
int TopicDataCount = 0;

void CountTopics() { TopicDataCount += TopicData.size(); }

} // namespace MainWindowViewModule
