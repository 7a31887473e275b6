/*
 * Collects the ticked topics into OrderData and passes paging, moving and counting to the shared
 * topic order functions, with this list and TopicOrderWindow filled in.
 */
#include "main/compile/TopicOrderModule.h"

#include "main/compile/DependenciesWindow.h"
#include "main/compile/TopicOrderWindow.h"
#include "main/shell/TopicData.h"

namespace TopicOrderModule {

TopicOrderList OrderData;

void InitTopicOrder() {
  using MainWindowViewModule::TopicData;
  TopicOrderWindow &w = TopicOrderWindow::instance();
  if (w.HideDepends)
    DependenciesWindow::instance().hide();
  w.ordermodulecount = 0;
  for (int k = 0; k < TopicData.size() && k < TopicData.ticked.size(); ++k)
    if (TopicData.ticked[k] == 1)
      ++w.ordermodulecount;
  // Ends as the index of the last ticked topic: 2 for three topics, -1 for none.
  --w.ordermodulecount;

  OrderData.clear();
  for (int k = 0; k < TopicData.size() && k < TopicData.ticked.size(); ++k)
    if (TopicData.ticked[k] == 1)
      OrderData.append(TopicData.names[k], TopicData.paths.value(k));
  OrderData.OrderCount = 0;
  CountOrderItems();

  w.OrderCurrentView = 1;
  ShowOrderPage(1);
  w.selectOrderRow(0);
}

// The leading :: selects the shared function; the plain name would find this namespace's own
// first.
void ShowOrderPage(int page) { ::ShowOrderPage(OrderData, page, kOrderPageSize, TopicOrderWindow::instance()); }

void MoveTopic(int row, int direction) {
  ::MoveTopic(OrderData, row, direction, kOrderPageSize, TopicOrderWindow::instance());
}

void CountOrderItems() { ::CountOrderItems(OrderData); }

void ReorderByPosition() { ::ReorderByPosition(OrderData, kOrderPageSize, TopicOrderWindow::instance()); }

} // namespace TopicOrderModule
