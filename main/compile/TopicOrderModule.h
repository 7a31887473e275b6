#pragma once
// The order of the topics chosen for one Build, while the person decides it
// on TopicOrderWindow, ten rows a page. Filled from TopicData when the Build
// reaches the order step; the window's Next writes it back into TopicData.

#include "common/TopicOrder.h"

namespace TopicOrderModule {

inline constexpr int kOrderPageSize = 10; // rows a page of the order window

// The ticked topics in the chosen order, with their position numbers and
// documents, and their count.
extern TopicOrderList OrderData;

// Builds the list from the ticked topics of TopicData, in TopicData's order,
// and shows page 1 with row 0 selected.
void InitTopicOrder();
// The procedures of the topic order model on TopicOrderWindow.
void ShowOrderPage(int page);
void MoveTopic(int row, int direction);
void CountOrderItems();
void ReorderByPosition();

} // namespace TopicOrderModule
